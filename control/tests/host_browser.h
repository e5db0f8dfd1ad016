// The hosting browser as a control meets it: an IWebBrowser2 that tells the
// address of the page it shows (get_LocationURL) and nothing else. It plays the
// host's part in tests; every other member answers E_NOTIMPL.
//
// The object lives on the test's stack: reference counting is kept but never
// frees it; refs() lets a test check that the control keeps and drops its
// reference.
#pragma once
#include <windows.h>
#include <exdisp.h>

#include <string>

#include "address_only_browser.h"

namespace tess_test {

class HostBrowser : public tess::AddressOnlyBrowser {
 public:
  explicit HostBrowser(const std::wstring& address) : address_(address) {}
  HostBrowser(const HostBrowser&) = delete;
  HostBrowser& operator=(const HostBrowser&) = delete;

  void set_address(const std::wstring& address) { address_ = address; }
  // Makes get_LocationURL fail with `hr` (S_OK: answer again).
  void set_failure(HRESULT hr) { failure_ = hr; }
  int address_calls() const { return address_calls_; }
  ULONG refs() const { return refs_; }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }
  // IWebBrowser: the one member a control uses.
  HRESULT STDMETHODCALLTYPE get_LocationURL(BSTR* address) override;

 private:
  std::wstring address_;
  HRESULT failure_ = S_OK;
  int address_calls_ = 0;
  ULONG refs_ = 1;
};

}  // namespace tess_test
