// The control's persisted properties, exchanged in one fixed order with a
// persistence medium: a property bag (a page's <param> list) or a stream (a
// saved state). Both media are driven by the same sequence of calls, so a
// page's parameters and a saved state load the same way.
//
// Order: the version stamp, then the control framework's own properties (the
// control supplies them), then the 53 strings under their persisted names in
// the exchange order of PropertyTable().
//
// No Windows API here; the media live in property_bag_exchange.* and
// stream_exchange.*.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "property_set.h"

namespace tess::control {

// The persistence version stamp 1.0: major version in the high word.
constexpr std::int32_t kPersistVersion = 0x00010000;
// The name the version stamp is kept under in a property bag.
constexpr char kVersionName[] = "_Version";

// One persistence medium, loading or saving.
class PropExchange {
 public:
  virtual ~PropExchange() = default;
  virtual bool IsLoading() const = 0;
  // Saving: stores *value under `name`. Loading: replaces *value when the
  // medium holds `name`; when it does not, *value keeps its current text and
  // the result is false. A medium that cannot go on (a broken stream) reports
  // false from here on and Failed() becomes true.
  virtual bool ExchangeString(const char* name, std::string* value) = 0;
  virtual bool ExchangeLong(const char* name, std::int32_t* value) = 0;
  // True once the medium failed in a way that makes the whole load or save void.
  virtual bool Failed() const = 0;
};

// The control framework's own properties, exchanged between the version stamp
// and the 53 strings; may be empty.
using FrameworkExchange = std::function<void(PropExchange&)>;

// Runs the whole exchange. Loading accepts a state of any version stamp and
// converts it (the properties are read by name and order alike); the loaded
// texts replace those of `set` only when the medium did not fail, so a broken
// stream leaves the set as it was. Returns !px.Failed().
bool ExchangePersistedState(PropExchange& px, PropertySet& set,
                            const FrameworkExchange& framework = nullptr);

// The 53 strings alone, in the exchange order, into or out of `values`.
void ExchangeSettings(PropExchange& px, PropertyValues* values);

}  // namespace tess::control
