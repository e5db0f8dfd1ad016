// What the transfer and progress-window tests share: the stall-limit policy
// set for a test, the seam exports of the transfers bound by name, and bodies
// of a known size.
#pragma once
#include <windows.h>

#include <string>

#include "engine_test_support.h"

namespace engine_test {

// The administrator policy "TransferStallSeconds" (REG_DWORD) set to
// `seconds` for the lifetime of the object; removed before and afterwards.
class StallLimitPolicy {
 public:
  explicit StallLimitPolicy(DWORD seconds);
  ~StallLimitPolicy();
  StallLimitPolicy(const StallLimitPolicy&) = delete;
  StallLimitPolicy& operator=(const StallLimitPolicy&) = delete;
};

// An administrator policy REG_DWORD (`name`, e.g. "TransferDeadlineSeconds")
// set to `value` for the lifetime of the object; removed before and afterwards.
class PolicyDword {
 public:
  PolicyDword(const char* name, DWORD value);
  ~PolicyDword();
  PolicyDword(const PolicyDword&) = delete;
  PolicyDword& operator=(const PolicyDword&) = delete;

 private:
  std::string name_;
};

// `size` bytes of letters, different at every position modulo 26.
std::string Body(size_t size, char first = 'a');

}  // namespace engine_test
