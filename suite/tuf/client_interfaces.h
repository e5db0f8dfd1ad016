// What the update client needs from its surroundings, so that the same
// checks run in the engine, in a command-line tool and in tests: a way to
// fetch a metadata file with a byte bound, a place that keeps the trusted
// metadata by role name, and the time. No Windows API.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tess::tuf {

struct FetchResult {
  enum class Status {
    kOk,
    kNotFound,  // the server has no such file (HTTP 404): ends the root chain
    kTooLarge,  // more than the bound arrived: the transfer was stopped
    kFailed,    // any other failure to fetch
  };
  Status status = Status::kFailed;
  std::string bytes;   // kOk
  std::string reason;  // kFailed: what went wrong, for the debug line
};

class MetadataFetcher {
 public:
  virtual ~MetadataFetcher() = default;
  // The file `name` ("timestamp.json", "2.root.json", "3.targets.json", ...)
  // of the repository's metadata, never more than `max_bytes` of it.
  virtual FetchResult Fetch(const std::string& name, std::uint64_t max_bytes) = 0;
};

class MetadataStore {
 public:
  virtual ~MetadataStore() = default;
  // The bytes kept for `role` ("root", "timestamp", "snapshot", "targets" or
  // a delegated role's name), as they were fetched; nothing if none.
  virtual std::optional<std::string> Load(const std::string& role) = 0;
  // Keeps `bytes` for `role` in place of what was kept, whole or not at all;
  // false when it could not.
  virtual bool Save(const std::string& role, std::string_view bytes) = 0;
  virtual void Remove(const std::string& role) = 0;
  // Why the last Save failed, for the debug line; "" when the store does not say.
  virtual std::string SaveFailure() const { return std::string(); }
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since 1970-01-01T00:00:00Z.
  virtual std::int64_t NowUtcSeconds() const = 0;
};

}  // namespace tess::tuf
