/*
 * Holds a page's params as wide strings and answers IPropertyBag::Read by looking up the name
 * without regard to case. The answer is a newly allocated BSTR, converted with VariantChangeType
 * when the caller asks for another type. refs_ starts at 1, so whoever creates the bag holds the
 * first reference.
 */
#include "param_bag.h"

#include <oleauto.h>

namespace tess_pagehost {

namespace {

std::wstring Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  // The first call only measures the length in the ANSI code page. If it fails, the result is an
  // empty string.
  const int chars = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(chars > 0 ? chars : 0), L'\0');
  if (chars > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &out[0], chars);
  return out;
}

}  // namespace

ParamBag::ParamBag(const std::vector<std::pair<std::string, std::string>>& params) {
  for (const auto& p : params) params_.emplace_back(Wide(p.first), Wide(p.second));
}

HRESULT STDMETHODCALLTYPE ParamBag::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPropertyBag)) {
    *out = static_cast<IPropertyBag*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE ParamBag::AddRef() { return ++refs_; }

ULONG STDMETHODCALLTYPE ParamBag::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT STDMETHODCALLTYPE ParamBag::Read(LPCOLESTR name, VARIANT* value, IErrorLog*) {
  if (!name || !value) return E_POINTER;
  for (const auto& p : params_) {
    // The first param with a matching name wins, so a later duplicate is never read.
    if (CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, p.first.c_str(), -1, name, -1) != CSTR_EQUAL) continue;
    const VARTYPE wanted = V_VT(value);
    VARIANT text;
    VariantInit(&text);
    V_VT(&text) = VT_BSTR;
    V_BSTR(&text) = SysAllocStringLen(p.second.data(), static_cast<UINT>(p.second.size()));
    if (!V_BSTR(&text)) return E_OUTOFMEMORY;
    HRESULT hr = S_OK;
    // Any other requested type is converted from the text; for example, VT_I4 with "1" gives 1.
    // The temporary BSTR is freed in that branch because the converted copy is what the caller
    // gets.
    if (wanted == VT_EMPTY || wanted == VT_BSTR) {
      *value = text;  // ownership passes to the caller
    } else {
      VariantInit(value);
      hr = VariantChangeType(value, &text, 0, wanted);
      VariantClear(&text);
    }
    return hr;
  }
  // No param carries the asked name.
  return E_INVALIDARG;
}

}  // namespace tess_pagehost
