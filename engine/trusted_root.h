// Where the engine's trust in signed update metadata starts: the root
// metadata that an administrator names, or the one built into the engine.
#pragma once
#include <string>

namespace tess::engine {

struct TrustedRoot {
  enum class Status {
    kNone,        // no policy and no built-in root: files are judged by their CRC-32 only
    kFound,       // `bytes` holds the root metadata
    kUnreadable,  // the policy names a file that cannot be read: `reason` says why
  };
  Status status = Status::kNone;
  std::string bytes;
  std::string source;  // the policy's path, or "built-in"
  std::string reason;
};

// The REG_SZ policy value "TrustRoot" (the path of a root.json) under the
// administrator policy key when it is set, else the root built into the
// engine (cmake -DTESS_TRUSTED_ROOT=FILE), else none. The named file is read
// whole, up to 512 KiB (the bound of a root file); a larger, missing or
// unreadable file, or one whose access list lets others than administrators
// change it (admin_only_file.h), is kUnreadable, never a silent fall-back to
// no root.
TrustedRoot ReadTrustedRoot();

}  // namespace tess::engine
