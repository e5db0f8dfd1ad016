/*
 * An IWebBrowser2 that only tells its address. QueryInterface answers IUnknown, IDispatch and the
 * three web-browser interfaces with the one IWebBrowser2 pointer, and keeps its own reference
 * count. LocationName returns the same text as LocationURL, copied from address_ into a new BSTR
 * that the caller frees.
 */
#include "location_browser.h"

#include <oleauto.h>

namespace tess_pagehost {

HRESULT STDMETHODCALLTYPE LocationBrowser::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, IID_IWebBrowser) ||
      IsEqualIID(riid, IID_IWebBrowserApp) || IsEqualIID(riid, IID_IWebBrowser2)) {
    *out = static_cast<IWebBrowser2*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE LocationBrowser::AddRef() { return ++refs_; }

ULONG STDMETHODCALLTYPE LocationBrowser::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT STDMETHODCALLTYPE LocationBrowser::get_LocationURL(BSTR* address) {
  if (!address) return E_POINTER;
  *address = SysAllocStringLen(address_.data(), static_cast<UINT>(address_.size()));
  return *address ? S_OK : E_OUTOFMEMORY;
}

HRESULT STDMETHODCALLTYPE LocationBrowser::get_LocationName(BSTR* name) { return get_LocationURL(name); }

}  // namespace tess_pagehost
