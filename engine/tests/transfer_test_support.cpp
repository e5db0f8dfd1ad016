/*
 * Builds letter bodies that cycle from `first` through a to z, so `first` 'y' gives "yzab".
 */
#include "transfer_test_support.h"

#include <gtest/gtest.h>

#include "launch_key.h"
#include "scoped_handle.h"

namespace engine_test {

std::string Body(size_t size, char first) {
  std::string body(size, ' ');
  for (size_t i = 0; i < size; ++i) body[i] = static_cast<char>('a' + (first - 'a' + i) % 26);
  return body;
}

}  // namespace engine_test
