// A client site as a browser gives one to the controls of a page, reduced to
// what a control asks of it outside in-place activation: its container
// (GetContainer), which serves the hosting browser (SID_SWebBrowserApp,
// IWebBrowser2) through IServiceProvider. Without a browser, the service is
// refused.
//
// The object lives on the test's stack: reference counting is kept but never
// frees it.
#pragma once
#include <windows.h>
#include <ocidl.h>
#include <servprov.h>

#include "host_browser.h"

namespace tess_test {

class BrowserSite : public IOleClientSite, public IOleContainer, public IServiceProvider {
 public:
  explicit BrowserSite(HostBrowser* browser) : browser_(browser) {}
  BrowserSite(const BrowserSite&) = delete;
  BrowserSite& operator=(const BrowserSite&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }

  // IOleClientSite
  HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override;
  HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }
  // IOleContainer
  HRESULT STDMETHODCALLTYPE ParseDisplayName(IBindCtx*, LPOLESTR, ULONG*, IMoniker**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumObjects(DWORD, IEnumUnknown**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockContainer(BOOL) override { return S_OK; }
  // IServiceProvider
  HRESULT STDMETHODCALLTYPE QueryService(REFGUID service, REFIID riid, void** out) override;

 private:
  HostBrowser* browser_;
  ULONG refs_ = 1;
};

}  // namespace tess_test
