/*
 * Keeps a page's parameters as name/VARIANT pairs, in insertion order, with one entry per name.
 * The Add helpers build a VARIANT and hand it to Put, which copies it into the vector. Read and
 * Write are the IPropertyBag side a control calls: each records the narrowed name before anything
 * else, so failed and missing lookups still show in reads() and writes(). Text, Type and Long turn
 * a stored value back into something a test can compare, and answer a neutral value when the name
 * is missing or the type differs.
 */
#include "host_param_bag.h"

#include <oleauto.h>

namespace tess_test {

namespace {

std::string Narrow(LPCOLESTR wide) {
  std::string out;
  for (; wide && *wide; ++wide) out += static_cast<char>(*wide);  // names are ASCII
  return out;
}

std::wstring Widen(const std::string& text) {
  if (text.empty()) return std::wstring();
  // Two passes: the first call, with a null buffer, only returns the number of wide characters
  // needed, which sizes the string the second call fills.
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
  return out;
}

}  // namespace

HostParamBag::~HostParamBag() {
  for (Param& p : params_) VariantClear(&p.value);
}

void HostParamBag::Put(const std::string& name, const VARIANT& value) {
  // An existing name is overwritten in place rather than added again, so Find always meets at most
  // one entry per name.
  for (Param& p : params_) {
    if (p.name == name) {
      VariantClear(&p.value);
      VariantCopy(&p.value, const_cast<VARIANT*>(&value));
      return;
    }
  }
  // The VARIANT starts zeroed and is then initialized, so VariantCopy writes into an empty value
  // and frees nothing.
  params_.push_back(Param{name, {}});
  VariantInit(&params_.back().value);
  VariantCopy(&params_.back().value, const_cast<VARIANT*>(&value));
}

void HostParamBag::AddWide(const std::string& name, const std::wstring& value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
  Put(name, v);
  // Put stored its own copy, so the BSTR made here must be freed.
  VariantClear(&v);
}

void HostParamBag::Add(const std::string& name, const std::string& value) { AddWide(name, Widen(value)); }

void HostParamBag::AddLong(const std::string& name, LONG value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  // A VT_I4 holds no allocation, so no VariantClear is needed after Put.
  Put(name, v);
}

const HostParamBag::Param* HostParamBag::Find(const std::string& name) const {
  for (const Param& p : params_)
    if (p.name == name) return &p;
  return nullptr;
}

bool HostParamBag::Has(const std::string& name) const { return Find(name) != nullptr; }

std::string HostParamBag::Text(const std::string& name) const {
  const Param* p = Find(name);
  if (!p || p->value.vt != VT_BSTR || !p->value.bstrVal) return std::string();
  const UINT n = SysStringLen(p->value.bstrVal);
  // An empty BSTR returns early, because a zero length passed to WideCharToMultiByte counts as
  // failure.
  if (n == 0) return std::string();
  const int bytes = WideCharToMultiByte(CP_ACP, 0, p->value.bstrVal, static_cast<int>(n), nullptr, 0,
                                        nullptr, nullptr);
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, p->value.bstrVal, static_cast<int>(n), &out[0], bytes, nullptr, nullptr);
  return out;
}

VARTYPE HostParamBag::Type(const std::string& name) const {
  const Param* p = Find(name);
  return p ? p->value.vt : static_cast<VARTYPE>(VT_EMPTY);
}

LONG HostParamBag::Long(const std::string& name) const {
  const Param* p = Find(name);
  return p && p->value.vt == VT_I4 ? p->value.lVal : 0;
}

HRESULT STDMETHODCALLTYPE HostParamBag::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPropertyBag)) {
    *out = static_cast<IPropertyBag*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE HostParamBag::Read(LPCOLESTR name, VARIANT* value, IErrorLog*) {
  if (!name || !value) return E_POINTER;
  const std::string key = Narrow(name);
  // Recorded before the lookup, so a test also sees the names the control asked for but the page
  // never gave.
  reads_.push_back(key);
  const Param* p = Find(key);
  // What a browser's parameter bag answers for a name the page does not give.
  if (!p) return E_INVALIDARG;
  VariantInit(value);
  return VariantCopy(value, const_cast<VARIANT*>(&p->value));
}

HRESULT STDMETHODCALLTYPE HostParamBag::Write(LPCOLESTR name, VARIANT* value) {
  if (!name || !value) return E_POINTER;
  const std::string key = Narrow(name);
  writes_.push_back(key);
  // Compared after the push, so the n-th call here is writes_.size() == n + 1; with
  // fail_writes_from_ = 0, the first Write gives 1 > 0 and fails. The default, size_t(-1), is
  // never exceeded. A failed write is still recorded, but it is not stored.
  if (writes_.size() > fail_writes_from_) return E_FAIL;
  Put(key, *value);
  return S_OK;
}

}  // namespace tess_test
