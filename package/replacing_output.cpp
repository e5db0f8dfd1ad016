#include "replacing_output.h"

#include <atomic>

#include "kernel/kernel_platform.h"
#include "kernel/nqfileio.h"

namespace nqbundle {
namespace {

using nqk::platform::kInvalidHandle;

// A new file beside `target`. The process number and a counter make the name
// differ between writers at the same time; a name taken is skipped.
intptr_t CreateSiblingFile(const std::string& target, std::string* path) {
  static std::atomic<uint32_t> counter{0};
  static const char kHex[] = "0123456789abcdef";
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string suffix = ".~nq";
    const uint32_t parts[2] = {nqk::platform::ProcessNumber(), ++counter};
    for (uint32_t part : parts) {
      for (int shift = 28; shift >= 0; shift -= 4) suffix += kHex[(part >> shift) & 0xF];
    }
    *path = target + suffix;
    const intptr_t file = nqk::platform::OpenNewFile(path->c_str());
    if (file != kInvalidHandle) return file;
  }
  return kInvalidHandle;
}

}  // namespace

ReplacingOutput::~ReplacingOutput() { Abandon(); }

bool ReplacingOutput::Open(const std::string& target, bool beside) {
  Abandon();
  target_ = target;
  intptr_t file = beside ? CreateSiblingFile(target, &written_) : kInvalidHandle;
  if (file == kInvalidHandle) {
    // Only where nothing is yet: a file there would have to be cut first.
    written_ = target;
    file = nqk::platform::OpenNewFile(target.c_str());
  }
  if (file == kInvalidHandle) return false;
  file_.Reset(file);
  open_ = true;
  return true;
}

bool ReplacingOutput::Commit() {
  if (!open_) return false;
  bool ok = file_.Close();
  if (ok && written_ != target_) {
    ok = nqk::platform::MoveReplacing(written_.c_str(), target_.c_str());
  }
  if (!ok) {
    Abandon();
    return false;
  }
  open_ = false;
  return true;
}

void ReplacingOutput::Abandon() {
  if (!open_) return;
  file_.Close();
  nqk::DeleteFile(written_.c_str());
  open_ = false;
}

}  // namespace nqbundle
