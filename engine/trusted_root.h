// Where the engine's trust in signed update metadata starts: the root
// metadata that an administrator names, or the one built into the engine.
#pragma once
#include <cstddef>
#include <string>

namespace tess::engine {

struct TrustedRoot {
  enum class Status {
    kNone,      // no policy value and no built-in root
    kFound,     // `bytes` holds the root metadata
    kUnusable,  // the policy value is there but names no usable root: `reason` says why
  };
  Status status = Status::kNone;
  std::string bytes;
  std::string source;  // the policy's path, or "built-in"
  std::string reason;
};

// The longest path the "TrustRoot" value may hold (its policy template's
// bound): the file is opened through the ANSI file functions, which stop at
// MAX_PATH.
constexpr std::size_t kLongestTrustRootPath = 259;

// The REG_SZ policy value "TrustRoot" (the path of a root.json) under the
// administrator policy key when it is there, else the root built into the
// engine (cmake -DTESS_TRUSTED_ROOT=FILE, make dist ROOT=FILE), else none.
// A value that is there always decides: empty, not REG_SZ, unreadable,
// longer than kLongestTrustRootPath, or naming a file that is missing,
// unreadable, larger than 512 KiB (the bound of a root file) or that others
// than administrators may change (admin_only_file.h) is kUnusable, never the
// built-in root nor no root. The value is read whole, however long.
TrustedRoot ReadTrustedRoot();

}  // namespace tess::engine
