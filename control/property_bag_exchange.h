// The persistence medium of a property bag (IPropertyBag): the host's list of
// the page's <param> name/value pairs, or a bag a host saves into.
//
// Loading reads each name as a string (VT_BSTR; another type the bag returns
// is converted to a string, or for ExchangeLong to a 32-bit integer); a name the
// bag does not have, or a value that cannot be converted, leaves the current
// value. Saving writes VT_BSTR strings and VT_I4 integers; a failed write marks
// the exchange failed. The bag is borrowed: the caller keeps it alive.
#pragma once
#include <windows.h>
#include <ocidl.h>

#include "property_exchange.h"

namespace tess::control {

class PropertyBagExchange : public PropExchange {
 public:
  enum class Mode { kLoad, kSave };
  PropertyBagExchange(IPropertyBag* bag, IErrorLog* error_log, Mode mode);

  bool IsLoading() const override { return mode_ == Mode::kLoad; }
  bool ExchangeString(const char* name, std::string* value) override;
  bool ExchangeLong(const char* name, std::int32_t* value) override;
  bool Failed() const override { return failed_; }

 private:
  bool Read(const char* name, VARTYPE type, VARIANT* out);
  bool Write(const char* name, VARIANT* value);

  IPropertyBag* bag_;
  IErrorLog* error_log_;
  Mode mode_;
  bool failed_ = false;
};

}  // namespace tess::control
