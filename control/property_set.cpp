#include "property_set.h"

namespace tess::control {

void PropertySet::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (std::string& text : values_) text.clear();
}

std::string PropertySet::Get(Prop p) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return values_[IndexOf(p)];
}

void PropertySet::Set(Prop p, const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  values_[IndexOf(p)] = text;
}

PropertyValues PropertySet::Snapshot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return values_;
}

void PropertySet::Assign(const PropertyValues& values) {
  std::lock_guard<std::mutex> lock(mutex_);
  values_ = values;
}

PropertySet& Properties() {
  // Built on first use, so a control constructed during another object's
  // static initialisation still finds it.
  static PropertySet set;
  return set;
}

}  // namespace tess::control
