// A property bag as a control host hands one to a control: the name/value
// pairs of a page's <object> parameters. Names are matched exactly (letter
// case included), so a test sees the very names the control asks for. Every
// Read and Write is recorded by name, in order.
//
// The object lives on the test's stack: reference counting is kept but never
// frees it.
#pragma once
#include <windows.h>
#include <ocidl.h>

#include <string>
#include <vector>

namespace tess_test {

class HostParamBag : public IPropertyBag {
 public:
  HostParamBag() = default;
  ~HostParamBag();
  HostParamBag(const HostParamBag&) = delete;
  HostParamBag& operator=(const HostParamBag&) = delete;

  // A <param name=... value=...>: the value as the host gives it, a BSTR.
  void Add(const std::string& name, const std::string& value);
  void AddWide(const std::string& name, const std::wstring& value);
  void AddLong(const std::string& name, LONG value);
  // Makes Write fail from the n-th call on (0: the first).
  void FailWritesFrom(size_t n) { fail_writes_from_ = n; }

  bool Has(const std::string& name) const;
  // The stored value as ANSI text ("" when missing or not a string).
  std::string Text(const std::string& name) const;
  // The stored value's type (VT_EMPTY when missing).
  VARTYPE Type(const std::string& name) const;
  LONG Long(const std::string& name) const;
  const std::vector<std::string>& reads() const { return reads_; }
  const std::vector<std::string>& writes() const { return writes_; }
  size_t size() const { return params_.size(); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }
  HRESULT STDMETHODCALLTYPE Read(LPCOLESTR name, VARIANT* value, IErrorLog* log) override;
  HRESULT STDMETHODCALLTYPE Write(LPCOLESTR name, VARIANT* value) override;

 private:
  struct Param {
    std::string name;
    VARIANT value;
  };
  const Param* Find(const std::string& name) const;
  void Put(const std::string& name, const VARIANT& value);

  std::vector<Param> params_;
  std::vector<std::string> reads_;
  std::vector<std::string> writes_;
  size_t fail_writes_from_ = static_cast<size_t>(-1);
  ULONG refs_ = 1;
};

}  // namespace tess_test
