/*
 * The container side that HostSite declares, with one reference count shared by all its
 * interfaces. QueryInterface casts this to the base that carries each asked-for interface, so the
 * pointer has that base's layout. GetWindow and GetWindowContext report the host window and the
 * object's rectangle fixed at construction. QueryService passes the browser service on to the held
 * browser, and get_URL copies out the document address.
 */
#include "host_site.h"

#include <oleauto.h>
#include <shlguid.h>

namespace tess_pagehost {

HostSite::HostSite(HWND window, const RECT& object_rect, IWebBrowser2* browser, const std::wstring& document_address)
    : window_(window), object_rect_(object_rect), browser_(browser), document_address_(document_address) {
  if (browser_) browser_->AddRef();
}

HostSite::~HostSite() {
  if (browser_) browser_->Release();
}

HRESULT STDMETHODCALLTYPE HostSite::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  // IOleWindow and IOleInPlaceUIWindow are reachable through more than one base, so each is always
  // answered through one fixed base: the site, then the frame.
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleClientSite))
    *out = static_cast<IOleClientSite*>(this);
  else if (IsEqualIID(riid, IID_IOleWindow) || IsEqualIID(riid, IID_IOleInPlaceSite))
    *out = static_cast<IOleInPlaceSite*>(this);
  else if (IsEqualIID(riid, IID_IOleInPlaceUIWindow) || IsEqualIID(riid, IID_IOleInPlaceFrame))
    *out = static_cast<IOleInPlaceFrame*>(this);
  else if (IsEqualIID(riid, IID_IOleContainer) || IsEqualIID(riid, IID_IParseDisplayName))
    *out = static_cast<IOleContainer*>(this);
  else if (IsEqualIID(riid, IID_IServiceProvider))
    *out = static_cast<IServiceProvider*>(this);
  else if (IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, IID_IHTMLDocument) ||
           IsEqualIID(riid, IID_IHTMLDocument2))
    *out = static_cast<IHTMLDocument2*>(this);
  else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Every pointer handed out adds to the one shared count, so the caller's Release balances it.
  AddRef();
  return S_OK;
}

ULONG STDMETHODCALLTYPE HostSite::AddRef() { return ++refs_; }

ULONG STDMETHODCALLTYPE HostSite::Release() {
  const ULONG left = --refs_;
  // refs_ starts at 1 for the creator. The result comes from the local left because the members
  // are gone once the object is deleted.
  if (left == 0) delete this;
  return left;
}

HRESULT STDMETHODCALLTYPE HostSite::GetContainer(IOleContainer** container) {
  if (!container) return E_POINTER;
  *container = static_cast<IOleContainer*>(this);
  AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE HostSite::GetWindow(HWND* window) {
  if (!window) return E_POINTER;
  *window = window_;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE HostSite::OnInPlaceActivate() {
  in_place_active_ = true;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE HostSite::OnInPlaceDeactivate() {
  in_place_active_ = false;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE HostSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                                     LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
  if (!frame || !document || !position || !clip || !info) return E_POINTER;
  *frame = static_cast<IOleInPlaceFrame*>(this);
  // The frame handed out is this same object, so the reference added here is the caller's to
  // release.
  AddRef();
  *document = nullptr;  // the frame is the document window too
  *position = object_rect_;
  *clip = object_rect_;
  info->fMDIApp = FALSE;
  info->hwndFrame = window_;
  info->haccel = nullptr;
  info->cAccelEntries = 0;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE HostSite::QueryService(REFGUID service, REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!browser_ || !IsEqualGUID(service, SID_SWebBrowserApp)) return E_NOINTERFACE;
  // riid is passed on unchanged, so the caller gets the browser's own answer for the interface it
  // asked for.
  return browser_->QueryInterface(riid, out);
}

HRESULT STDMETHODCALLTYPE HostSite::get_URL(BSTR* address) {
  if (!address) return E_POINTER;
  *address = SysAllocStringLen(document_address_.data(), static_cast<UINT>(document_address_.size()));
  return *address ? S_OK : E_OUTOFMEMORY;
}

}  // namespace tess_pagehost
