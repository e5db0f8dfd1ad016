/*
 * Writes and removes the HKEY_CLASSES_ROOT entries of an in-process class through small helpers
 * that all write REG_SZ with its terminator. Registration needs the module's full ANSI path. It
 * writes the CLSID and prog id keys first and the control keys only after all of those succeed.
 * GuidText supplies the brace form used both as key names and as values.
 */
#include "class_registration.h"

#include <cstdio>

#include "registry_text.h"
#include "type_library.h"

namespace tess {

namespace {

bool SetDefault(const std::string& subkey, const std::string& value) {
  return WriteRegText(HKEY_CLASSES_ROOT, subkey.c_str(), nullptr, value, true);
}

bool SetNamed(const std::string& subkey, const char* name, const std::string& value) {
  return WriteRegText(HKEY_CLASSES_ROOT, subkey.c_str(), name, value, true);
}

bool CreateEmptyKey(const std::string& subkey) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

std::string AnsiModulePath(HINSTANCE module) {
  char path[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
  // GetModuleFileNameA returns the buffer size when the path was cut short, so a truncated path is
  // refused rather than registered.
  if (length == 0 || length >= MAX_PATH) return std::string();
  return std::string(path, length);
}

bool DeleteTree(const std::string& subkey) {
  const LONG status = RegDeleteTreeA(HKEY_CLASSES_ROOT, subkey.c_str());
  // A key that is already absent counts as removed, so unregistering twice still succeeds.
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

}  // namespace

std::string GuidText(const GUID& g) {
  char text[40];
  std::snprintf(text, sizeof(text), "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned long>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2],
                g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

bool RegisterServerClass(HINSTANCE module, const ServerClass& c, const ControlClassTraits* control) {
  const std::string path = AnsiModulePath(module);
  if (path.empty()) return false;
  const std::string clsid = GuidText(*c.clsid);
  const std::string key = "CLSID\\" + clsid;
  // Each write runs only while every earlier one succeeded; the first failure skips the rest and
  // leaves the keys written so far in place.
  bool ok = SetDefault(key, c.type_name);
  ok = ok && SetDefault(key + "\\InprocServer32", path);
  ok = ok && SetNamed(key + "\\InprocServer32", "ThreadingModel", "Apartment");
  ok = ok && SetDefault(key + "\\ProgID", c.prog_id);
  ok = ok && SetDefault(c.prog_id, c.type_name);
  ok = ok && SetDefault(std::string(c.prog_id) + "\\CLSID", clsid);
  if (ok && control) {
    ok = CreateEmptyKey(key + "\\Control");
    ok = ok && SetDefault(key + "\\MiscStatus", "0");
    // misc_status is written in decimal: a status of 0x20, for example, is stored as "32".
    ok = ok && SetDefault(key + "\\MiscStatus\\1", std::to_string(control->misc_status));
    ok = ok && SetDefault(key + "\\ToolboxBitmap32", path + ", " + std::to_string(control->toolbox_bitmap_id));
    ok = ok && SetDefault(key + "\\TypeLib", GuidText(*control->libid));
    ok = ok && SetDefault(key + "\\Version", control->typelib_version);
  }
  return ok;
}

bool UnregisterServerClass(const ServerClass& c) {
  // Both trees are removed even when the first removal fails; the result reports either failure.
  const bool class_gone = DeleteTree("CLSID\\" + GuidText(*c.clsid));
  const bool prog_id_gone = DeleteTree(c.prog_id);
  return class_gone && prog_id_gone;
}

}  // namespace tess
