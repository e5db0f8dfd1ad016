#include "transfer_test_support.h"

#include <gtest/gtest.h>

#include "launch_key.h"
#include "scoped_handle.h"

namespace engine_test {

namespace {
constexpr char kStallValue[] = "TransferStallSeconds";

void RemoveStallValue() {
  tess::ScopedRegKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, tess::kLaunchKeyPolicyKey, 0, KEY_SET_VALUE, key.receive()) == ERROR_SUCCESS)
    RegDeleteValueA(key.get(), kStallValue);
}
}  // namespace

StallLimitPolicy::StallLimitPolicy(DWORD seconds) {
  RemoveStallValue();
  tess::ScopedRegKey key;
  const LONG created = RegCreateKeyExA(HKEY_LOCAL_MACHINE, tess::kLaunchKeyPolicyKey, 0, nullptr,
                                       REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, key.receive(), nullptr);
  EXPECT_EQ(ERROR_SUCCESS, created);
  EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(key.get(), kStallValue, 0, REG_DWORD,
                                          reinterpret_cast<const BYTE*>(&seconds), sizeof(seconds)));
}

StallLimitPolicy::~StallLimitPolicy() { RemoveStallValue(); }

PolicyDword::PolicyDword(const char* name, DWORD value) : name_(name) {
  tess::ScopedRegKey key;
  EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, tess::kLaunchKeyPolicyKey, 0, nullptr,
                                           REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, key.receive(), nullptr));
  RegDeleteValueA(key.get(), name_.c_str());
  EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(key.get(), name_.c_str(), 0, REG_DWORD,
                                          reinterpret_cast<const BYTE*>(&value), sizeof(value)));
}

PolicyDword::~PolicyDword() {
  tess::ScopedRegKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, tess::kLaunchKeyPolicyKey, 0, KEY_SET_VALUE, key.receive()) == ERROR_SUCCESS)
    RegDeleteValueA(key.get(), name_.c_str());
}

std::string Body(size_t size, char first) {
  std::string body(size, ' ');
  for (size_t i = 0; i < size; ++i) body[i] = static_cast<char>('a' + (first - 'a' + i) % 26);
  return body;
}

}  // namespace engine_test
