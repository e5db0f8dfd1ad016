#include "property_exchange.h"

namespace tess::control {

void ExchangeSettings(PropExchange& px, PropertyValues* values) {
  for (const PropertyInfo* row : ExchangeOrder()) {
    // No default: a property the medium lacks keeps the text it has.
    px.ExchangeString(row->persisted_name, &(*values)[IndexOf(row->prop)]);
  }
}

bool ExchangePersistedState(PropExchange& px, PropertySet& set, const FrameworkExchange& framework) {
  PropertyValues values = set.Snapshot();
  // Any stored version is accepted: this layout has had one version, and an
  // older or newer state is converted by reading its properties by name.
  std::int32_t version = kPersistVersion;
  px.ExchangeLong(kVersionName, &version);
  if (framework) framework(px);
  ExchangeSettings(px, &values);
  if (px.Failed()) return false;
  if (px.IsLoading()) set.Assign(values);
  return true;
}

}  // namespace tess::control
