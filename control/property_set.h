// The process-wide property set: the 53 string properties that every control
// instance in the process shares. A control's construction empties it; the
// host's loading of the control's persisted properties fills it. The set is
// owned by the control library for the process's lifetime.
//
// Each operation is atomic, so controls on different browser threads of one
// process cannot tear a string; which control's page fills the set last still
// decides its contents, as for controls on one thread.
#pragma once
#include <array>
#include <mutex>
#include <string>

#include "property_table.h"

namespace tess::control {

// The 53 texts, indexed like PropertyTable().
using PropertyValues = std::array<std::string, kPropertyCount>;

class PropertySet {
 public:
  PropertySet() = default;
  PropertySet(const PropertySet&) = delete;
  PropertySet& operator=(const PropertySet&) = delete;

  // Sets all 53 texts to "".
  void Clear();
  std::string Get(Prop p) const;
  void Set(Prop p, const std::string& text);
  // A consistent copy of all 53, for writers that store them together.
  PropertyValues Snapshot() const;
  // Replaces all 53 at once.
  void Assign(const PropertyValues& values);

 private:
  mutable std::mutex mutex_;
  PropertyValues values_;
};

// The one set of this process.
PropertySet& Properties();

}  // namespace tess::control
