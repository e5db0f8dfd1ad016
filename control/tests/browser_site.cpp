/*
 * Implements the client site's COM entry points. QueryInterface hands out one of the three
 * base-class views, chosen by the interface asked for. GetContainer returns the site itself as its
 * container. QueryService passes only the browser-application service on to the hosting browser
 * and refuses it when there is none. QueryInterface and GetContainer each add a reference on
 * success.
 */
#include "browser_site.h"

#include <shlguid.h>

namespace tess_test {

HRESULT STDMETHODCALLTYPE BrowserSite::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleClientSite))
    *out = static_cast<IOleClientSite*>(this);
  else if (IsEqualIID(riid, IID_IOleContainer) || IsEqualIID(riid, IID_IParseDisplayName))
    *out = static_cast<IOleContainer*>(this);
  else if (IsEqualIID(riid, IID_IServiceProvider))
    *out = static_cast<IServiceProvider*>(this);
  else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE BrowserSite::GetContainer(IOleContainer** container) {
  if (!container) return E_POINTER;
  *container = static_cast<IOleContainer*>(this);
  AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE BrowserSite::QueryService(REFGUID service, REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!browser_ || !IsEqualGUID(service, SID_SWebBrowserApp)) return E_NOINTERFACE;
  return browser_->QueryInterface(riid, out);
}

}  // namespace tess_test
