// Writes that fail part-way, as on a full disk: an existing output or package
// stays as it was and nothing is left behind. The failure comes from a limit
// on the size of files (RLIMIT_FSIZE, with SIGXFSZ ignored so that the write
// fails instead of ending the process), set in a forked child so that no
// other test runs under it. POSIX only.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "nqbundle.h"
#include "package_reader.h"
#include "test_support.h"

namespace {

using nqbundle::OutputWay;
using nqbundle::ReadStatus;

constexpr rlim_t kFileSizeLimit = 100 * 1024;

// The exit status of `body` run in a child whose files cannot grow beyond
// kFileSizeLimit bytes; -1 when the child did not exit normally.
int InChildWithFileSizeLimit(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit = {kFileSizeLimit, kFileSizeLimit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(255);
    _exit(body());
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

class WriteFailureTest : public ::testing::Test {
 protected:
  nqtest::TempFolder folder_;
  nqtest::CurrentDirectory cwd_{folder_.path()};
};

TEST_F(WriteFailureTest, UnpackLeavesTheOutputAsItWas) {
  // Incompressible: the entry is stored and three times the limit.
  const std::string entry = nqtest::RandomBytes(3 * kFileSizeLimit, 1);
  nqtest::WriteBytes(folder_.Join("big.bin"), entry);
  ASSERT_EQ(NqPackUI(folder_.Join("big.bin").c_str(), folder_.Join("big.ui").c_str()), 1);
  NqkDeleteFile(folder_.Join("big.bin").c_str());
  const struct {
    const char* what;
    OutputWay way;
    bool existing;
  } cases[] = {
      {"beside then replace, over an existing output", OutputWay::kBesideThenReplace, true},
      {"beside then replace, no output yet", OutputWay::kBesideThenReplace, false},
      {"no file beside, over an existing output", OutputWay::kNoFileBeside, true},
      {"no file beside, no output yet", OutputWay::kNoFileBeside, false},
  };
  const std::string output = folder_.Join("installed.bin");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NqkDeleteFile(output.c_str());
    if (c.existing) nqtest::WriteBytes(output, "the installed file");
    const int status = InChildWithFileSizeLimit([&] {
      nqbundle::EntryInfo info;
      return static_cast<int>(nqbundle::UnpackPackage(folder_.Join("big.ui").c_str(), output.c_str(), &info, c.way));
    });
    EXPECT_EQ(status, static_cast<int>(ReadStatus::kOutputFailed));
    if (c.existing) {
      EXPECT_EQ(nqtest::ReadBytes(output), "the installed file");
      EXPECT_EQ(nqtest::ListFolder(folder_.path()), "big.ui installed.bin") << "nothing left beside";
    } else {
      EXPECT_EQ(nqtest::ListFolder(folder_.path()), "big.ui") << "nothing left";
    }
  }
  // The same unpack without the limit: the package itself is sound.
  ASSERT_EQ(NqUnpackUI(folder_.Join("big.ui").c_str(), output.c_str()), 1);
  EXPECT_TRUE(nqtest::ReadBytes(output) == entry);
}

TEST_F(WriteFailureTest, PackLeavesTheOldPackageAsItWas) {
  const std::string old_package =
      nqtest::ReadBytes(std::string(NQBUNDLE_TEST_DATA) + nqtest::Separator() + "sample.ui");
  ASSERT_FALSE(old_package.empty());
  const struct {
    const char* what;
    std::string source;
  } cases[] = {
      {"incompressible source (stored)", nqtest::RandomBytes(3 * kFileSizeLimit, 2)},
      {"compressible source larger than the limit packed", nqtest::TextBytes(40 * kFileSizeLimit, 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    nqtest::WriteBytes(folder_.Join("src.bin"), c.source);
    nqtest::WriteBytes(folder_.Join("a.ui"), old_package);
    const int result = InChildWithFileSizeLimit(
        [&] { return NqPackUI(folder_.Join("src.bin").c_str(), folder_.Join("a.ui").c_str()); });
    EXPECT_EQ(result, 0) << "NqPackUI's result";
    EXPECT_TRUE(nqtest::ReadBytes(folder_.Join("a.ui")) == old_package) << "the old package as it was";
    EXPECT_EQ(nqtest::ListFolder(folder_.path()), "a.ui src.bin") << "no nqc.tmp, nothing beside";
  }
}

}  // namespace
