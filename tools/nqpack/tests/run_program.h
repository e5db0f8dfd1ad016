// Runs a program beside the test executable and collects what it printed.
#pragma once
#include <string>
#include <vector>

namespace nqtest {

struct RunResult {
  int exit_code = -1;
  std::string out;  // standard output, carriage returns removed
  std::string err;  // standard error, carriage returns removed
};

// The path of `name` in the test executable's own folder.
std::string BesideTestProgram(const std::string& name);

// Runs `program` with `arguments` in `folder`, with the environment variable
// `env_name` set to `env_value` when env_name is not empty.
RunResult Run(const std::string& program, const std::vector<std::string>& arguments,
              const std::string& folder, const std::string& env_name = "",
              const std::string& env_value = "");

}  // namespace nqtest
