// The web browser as a page's controls meet it through their container's
// service SID_SWebBrowserApp: an IWebBrowser2 that tells the address of the
// page (LocationURL) and nothing else; every other member answers E_NOTIMPL.
// A reference-counted object; the last Release deletes it.
#pragma once
#include <windows.h>
#include <exdisp.h>

#include <string>

#include "address_only_browser.h"

namespace tess_pagehost {

class LocationBrowser : public tess::AddressOnlyBrowser {
 public:
  explicit LocationBrowser(const std::wstring& address) : address_(address) {}
  LocationBrowser(const LocationBrowser&) = delete;
  LocationBrowser& operator=(const LocationBrowser&) = delete;

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // IWebBrowser: the one member a control uses.
  HRESULT STDMETHODCALLTYPE get_LocationURL(BSTR* address) override;
  HRESULT STDMETHODCALLTYPE get_LocationName(BSTR* name) override;

 private:
  std::wstring address_;
  ULONG refs_ = 1;
};

}  // namespace tess_pagehost
