// The Windows build of nqpack: no signing library, so every signing command
// refuses plainly.
#include <cstdio>

#include "signing_commands.h"

namespace nqpack {
namespace {

const char kNoSigning[] = "signing needs the Linux build of nqpack (this build has no signing library)";

int Refuse() {
  std::fprintf(stderr, "nqpack: %s\n", kNoSigning);
  return 1;
}

}  // namespace

int RunKeygen(const Options&) { return Refuse(); }
int RunResign(const Options&) { return Refuse(); }
int RunRotateRoot(const Options&) { return Refuse(); }

bool PrepareSignedPublish(const Options&, PublishOptions*, std::string* error) {
  *error = kNoSigning;
  return false;
}

}  // namespace nqpack
