/*
 * Implements the host browser's COM side: QueryInterface hands out this one object for IUnknown,
 * IDispatch and the three web-browser interfaces. get_LocationURL counts each call, then answers
 * the set failure or a new BSTR copy of the address.
 */
#include "host_browser.h"

#include <oleauto.h>

namespace tess_test {

HRESULT STDMETHODCALLTYPE HostBrowser::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
      IsEqualIID(riid, IID_IWebBrowser) || IsEqualIID(riid, IID_IWebBrowserApp) ||
      IsEqualIID(riid, IID_IWebBrowser2)) {
    *out = static_cast<IWebBrowser2*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE HostBrowser::get_LocationURL(BSTR* address) {
  // Counted before the pointer check, so calls with a null out-pointer are counted too.
  ++address_calls_;
  if (!address) return E_POINTER;
  *address = nullptr;
  if (FAILED(failure_)) return failure_;
  *address = SysAllocStringLen(address_.data(), static_cast<UINT>(address_.size()));
  return *address ? S_OK : E_OUTOFMEMORY;
}

}  // namespace tess_test
