// The registry entries of an in-process server's classes, in the system's
// standard layout under HKEY_CLASSES_ROOT:
//
//   CLSID\{clsid}                  (default) type name
//     InprocServer32               (default) module path, ThreadingModel "Apartment"
//     ProgID                       (default) prog id
//   <prog id>                      (default) type name
//     CLSID                        (default) {clsid}
//
// and for a control also, under CLSID\{clsid}:
//
//     Control                      (empty key)
//     MiscStatus                   (default) "0"
//       1                          (default) misc status of the content aspect, decimal
//     ToolboxBitmap32              (default) "<module path>, <bitmap id>"
//     TypeLib                      (default) {libid}
//     Version                      (default) type library version, "1.0"
//
// Texts are REG_SZ with their terminating zero, as the system writes them.
#pragma once
#include <windows.h>

#include <string>

namespace tess {

struct ServerClass {
  const CLSID* clsid;
  const char* prog_id;
  const char* type_name;
};

struct ControlClassTraits {
  DWORD misc_status;
  int toolbox_bitmap_id;
  const GUID* libid;
  const char* typelib_version;
};

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hexadecimal.
std::string GuidText(const GUID& guid);

// Writes the class's entries; a control's too when `control` is given. False
// when any key or value could not be written.
bool RegisterServerClass(HINSTANCE module, const ServerClass& server_class, const ControlClassTraits* control);

// Removes CLSID\{clsid} and the prog id's key, each with everything below it.
// False when a key that exists could not be removed.
bool UnregisterServerClass(const ServerClass& server_class);

}  // namespace tess
