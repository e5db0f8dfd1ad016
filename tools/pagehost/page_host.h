// The page host: what a browser does with one <object> element of a page.
//
// Open, in order: create the class in-process (CoCreateInstance); refuse it
// unless it is safe for scripting and initialising (safety_check.h); make the
// host window with a client area of the object's size; give the object its
// client site first when its misc status asks for that
// (OLEMISC_SETCLIENTSITEFIRST); load the <param>s through
// IPersistPropertyBag::Load (IPersistStreamInit::InitNew when there are
// none); give the site now if not given before; tell the object its extent;
// activate it in place (OLEIVERB_INPLACEACTIVATE) in the window. The site's
// container serves SID_SWebBrowserApp with a browser whose LocationURL is the
// page's address, and is the document holding the control (IHTMLDocument2),
// whose URL is the page's address too, or a frame's when the control is
// played inside a frame.
//
// Close: IOleObject::Close, SetClientSite(NULL), release; then the window
// goes. The host runs on one apartment-threaded thread, whose message loop
// the caller runs.
#pragma once
#include <windows.h>
#include <ocidl.h>

#include <string>

#include "page_object.h"
#include "safety_check.h"
#include "scoped_handle.h"

namespace tess_pagehost {

class HostSite;

class PageHost {
 public:
  PageHost() = default;
  ~PageHost();  // closes
  PageHost(const PageHost&) = delete;
  PageHost& operator=(const PageHost&) = delete;

  // Hosts `object` of the page with the address `address`, in a top-level
  // window titled `title` (shown when `show`). With a `frame_address`, the
  // object is played inside a frame of the page whose document has that
  // address. False with *error set (one line, saying what failed and the
  // HRESULT) when any step fails; what was made is closed again.
  bool Open(const PageObject& object, const std::wstring& address, const std::string& title, bool show,
            std::string* error, const std::wstring& frame_address = std::wstring());

  // Calls the method `name` through IDispatch, as a page script does
  // (GetIDsOfNames, then Invoke as a method). False with *error when the name
  // is unknown or the call fails; *result holds the result text.
  bool CallMethod(const std::string& name, std::string* result, std::string* error);

  // Opens the control's property pages (OLEIVERB_PROPERTIES), as a user's
  // "Properties" command does; returns when the user closed them.
  HRESULT ShowProperties();

  // Closes the object and destroys the window; nothing when already closed.
  void Close();

  HWND window() const { return window_; }
  IOleObject* object() const { return object_.get(); }
  Safety safety() const { return safety_; }
  DWORD misc_status() const { return misc_status_; }

 private:
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  bool Fail(std::string* error, const std::string& what, HRESULT hr);

  HWND window_ = nullptr;
  tess::ComPtr<IOleObject> object_;
  HostSite* site_ = nullptr;
  bool site_given_ = false;
  Safety safety_ = Safety::kUnsafe;
  DWORD misc_status_ = 0;
  RECT object_rect_{};
};

// The window class of host windows; a host window asks its PageHost to close
// on WM_CLOSE and ends the thread's message loop when it is destroyed.
constexpr char kPageHostWindowClass[] = "TessPageHost";

}  // namespace tess_pagehost
