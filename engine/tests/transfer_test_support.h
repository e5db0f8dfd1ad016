// What the transfer and progress-window tests share: bodies of a known size.
// (The transfer policies they set are engine_test::PolicyDword.)
#pragma once
#include <windows.h>

#include <string>

#include "engine_test_support.h"

namespace engine_test {

// `size` bytes of letters, different at every position modulo 26.
std::string Body(size_t size, char first = 'a');

}  // namespace engine_test
