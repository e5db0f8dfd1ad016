// nqpack's command line and the package time stamp it uses.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "nqbundle.h"

namespace nqpack {

struct Options {
  std::string command;                // pack, unpack, identify, name, size, crc, publish, keygen,
                                      // rotate-root, resign, help, version
  std::vector<std::string> operands;  // what follows the command
  bool time_given = false;            // --time
  NqkTime time = {};
  int jobs = 0;                       // --jobs: publish's packing threads; 0 for one per processor
  std::string key_type;               // --type: keygen's ecdsa, ed25519 or rsa
  std::string keys_dir;               // --keys: the folder with roles.json that signs
  std::string new_keys_dir;           // --new-keys: rotate-root's next root keys
  std::map<std::string, int> expires;  // --expires ROLE=DAYS, by role
};

constexpr int kMaxExpiryDays = 3650;

constexpr int kMaxJobs = 256;

// Parses argv[1..]. False with *error set on a usage error.
bool ParseArguments(const std::vector<std::string>& arguments, Options* options,
                    std::string* error);

// "YYYY-MM-DDTHH:MM" (or a space for the T) into a time record with its day of
// week; years 1900 to 2411, which the time stamp can hold.
bool ParseTime(const std::string& text, NqkTime* time);

// The UTC calendar time of `seconds` after 1970-01-01T00:00:00Z (a
// SOURCE_DATE_EPOCH value). False when it is not a plain decimal number or the
// year is outside 1900 to 2411.
bool TimeFromEpoch(const std::string& seconds, NqkTime* time);

// The command line summary printed by --help.
const char* UsageText();

}  // namespace nqpack
