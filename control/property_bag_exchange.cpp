#include "property_bag_exchange.h"

#include <utility>

#include <oleauto.h>

#include "wide_text.h"

namespace tess::control {

namespace {

// Clears a VARIANT on scope exit, whatever it ended up holding. It starts all
// zero, so a typed but never filled VARIANT (a bag that failed a read) clears
// as a null string or a zero.
class ScopedVariant {
 public:
  ScopedVariant() : v_() { VariantInit(&v_); }
  ~ScopedVariant() { VariantClear(&v_); }
  ScopedVariant(const ScopedVariant&) = delete;
  ScopedVariant& operator=(const ScopedVariant&) = delete;
  VARIANT* get() { return &v_; }

 private:
  VARIANT v_;
};

}  // namespace

PropertyBagExchange::PropertyBagExchange(IPropertyBag* bag, IErrorLog* error_log, Mode mode)
    : bag_(bag), error_log_(error_log), mode_(mode) {
  if (!bag_) failed_ = true;
}

bool PropertyBagExchange::Read(const char* name, VARTYPE type, VARIANT* out) {
  if (failed_) return false;
  const std::wstring wide_name = WideFromAnsi(name);
  // The type asked for is a hint; a bag may answer with another one.
  out->vt = type;
  if (FAILED(bag_->Read(wide_name.c_str(), out, error_log_))) {
    VariantClear(out);
    return false;
  }
  if (out->vt != type && FAILED(VariantChangeType(out, out, 0, type))) {
    VariantClear(out);
    return false;
  }
  return out->vt == type;
}

bool PropertyBagExchange::Write(const char* name, VARIANT* value) {
  if (failed_) return false;
  const std::wstring wide_name = WideFromAnsi(name);
  if (FAILED(bag_->Write(wide_name.c_str(), value))) failed_ = true;
  return !failed_;
}

bool PropertyBagExchange::ExchangeString(const char* name, std::string* value) {
  ScopedVariant v;
  if (IsLoading()) {
    if (!Read(name, VT_BSTR, v.get())) return false;
    // A value the code page cannot hold exactly is not read at all, as one
    // the bag lacks: a "best fit" of it would be another setting.
    std::string text;
    if (!AnsiFromBstr(v.get()->bstrVal, &text)) return false;
    *value = std::move(text);
    return true;
  }
  const std::wstring wide = WideFromAnsi(*value);
  v.get()->vt = VT_BSTR;
  v.get()->bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  if (!v.get()->bstrVal) {
    v.get()->vt = VT_EMPTY;
    failed_ = true;
    return false;
  }
  return Write(name, v.get());
}

bool PropertyBagExchange::ExchangeLong(const char* name, std::int32_t* value) {
  ScopedVariant v;
  if (IsLoading()) {
    if (!Read(name, VT_I4, v.get())) return false;
    *value = v.get()->lVal;
    return true;
  }
  v.get()->vt = VT_I4;
  v.get()->lVal = *value;
  return Write(name, v.get());
}

}  // namespace tess::control
