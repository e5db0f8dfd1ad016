#include "work_file.h"

#include <cstring>

#include "kernel/kernel_platform.h"
#include "kernel/nqfileio.h"
#include "package_layout.h"

namespace nqbundle {
namespace {

using nqk::platform::PathKind;

// A work file begins with the identification block, so with the banner and
// its terminating zero; one that a pack left before writing anything is empty.
bool IsLeftWorkFile(const char* path) {
  ScopedFile file(nqk::platform::OpenRegularFileNoFollow(path));
  if (!file.valid()) return false;
  uint8_t head[kBannerLength + 1];
  uint32_t got = 0;
  if (!nqk::platform::ReadFile(file.get(), head, sizeof(head), &got)) return false;
  return got == 0 || (got == sizeof(head) && std::memcmp(head, kBanner, sizeof(head)) == 0);
}

}  // namespace

WorkFile::~WorkFile() { Remove(); }

PackStatus WorkFile::Create() {
  switch (nqk::platform::QueryEntryKind(kWorkFileName)) {
    case PathKind::kMissing: break;
    case PathKind::kRegularFile:
      // Removing the name never touches another file, even through a link
      // planted since the check: only the name goes.
      if (!IsLeftWorkFile(kWorkFileName)) return PackStatus::kWorkFileForeign;
      if (!nqk::DeleteFile(kWorkFileName)) return PackStatus::kWorkFileFailed;
      break;
    default: return PackStatus::kWorkFileForeign;
  }
  // Exclusive: whatever appeared there since is not opened.
  file_.Reset(nqk::platform::OpenNewFile(kWorkFileName));
  if (!file_.valid()) return PackStatus::kWorkFileFailed;
  made_ = true;
  return PackStatus::kOk;
}

bool WorkFile::Remove() {
  if (!made_) return true;
  file_.Close();
  made_ = false;
  return nqk::DeleteFile(kWorkFileName) != 0;
}

}  // namespace nqbundle
