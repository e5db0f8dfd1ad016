// nqpack run as a program. Under Wine this is nqpack.exe, natively the Linux
// tool; both must write the golden packages byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "run_program.h"
#include "test_support.h"

namespace {

using nqtest::ReadBytes;
using nqtest::WriteBytes;

// The test-data folder holding the golden inputs and packages, defined by the build.
const std::string kData = NQBUNDLE_TEST_DATA;

// Every test runs in a fresh temporary folder, with the nqpack program that sits beside the test
// program and at most one extra environment variable.
class NqpackTool : public ::testing::Test {
 protected:
  nqtest::RunResult Nqpack(const std::vector<std::string>& arguments, const std::string& env_name = "",
                           const std::string& env_value = "") {
    return nqtest::Run(program_, arguments, folder_.path(), env_name, env_value);
  }
  std::string Golden(const std::string& name) { return kData + nqtest::Separator() + name; }

  const std::string program_ = nqtest::BesideTestProgram("nqpack");
  nqtest::TempFolder folder_;
};

// Both ways of giving the time must produce the same golden bytes: --time 2024-01-15T10:30 and
// SOURCE_DATE_EPOCH=1705314600 name the same minute.
TEST_F(NqpackTool, PackWritesTheGoldenPackagesOnEveryHost) {
  const struct {
    const char* input;
    const char* golden;
    const char* env;  // SOURCE_DATE_EPOCH, or the --time option when null
  } cases[] = {
      {"sample.txt", "sample.ui", nullptr},
      {"random.bin", "random.ui", nullptr},
      {"sample.txt", "sample.ui", "1705314600"},  // 2024-01-15T10:30:00Z
  };
  for (const auto& c : cases) {
    // Labels every failure inside the loop with its input and its source of time.
    SCOPED_TRACE(std::string(c.input) + (c.env ? " with SOURCE_DATE_EPOCH" : " with --time"));
    WriteBytes(folder_.Join(c.input), ReadBytes(Golden(c.input)));
    const nqtest::RunResult r =
        c.env ? Nqpack({"pack", c.input, "out.ui"}, "SOURCE_DATE_EPOCH", c.env)
              : Nqpack({"pack", c.input, "out.ui", "--time", "2024-01-15T10:30"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(ReadBytes(folder_.Join("out.ui")) == ReadBytes(Golden(c.golden))) << "differs from the golden package";
    EXPECT_NE(r.out.find("packed " + std::string(c.input) + " -> out.ui"), std::string::npos) << r.out;
    // A successful pack must not leave its temporary file nqc.tmp behind.
    EXPECT_FALSE(nqtest::Exists(folder_.Join("nqc.tmp")));
  }
}

// Standard output must match exactly, and standard error must stay empty on success; size prints
// 3560, the unpacked length the unpack test also reports for sample.txt.
TEST_F(NqpackTool, ReadingCommands) {
  WriteBytes(folder_.Join("sample.ui"), ReadBytes(Golden("sample.ui")));
  WriteBytes(folder_.Join("plain.txt"), "not a package at all, but long enough to be read: 0123456789 0123456789 0123456789");
  const struct {
    std::vector<std::string> args;
    int exit_code;
    std::string out;
    std::string err_fragment;
  } cases[] = {
      {{"identify", "sample.ui"}, 0, "sample.ui: package, entry \"sample.txt\"\n", ""},
      {{"identify", "plain.txt"}, 1, "", "plain.txt: not a package"},
      {{"name", "sample.ui"}, 0, "sample.txt\n", ""},
      {{"name", "plain.txt"}, 1, "", "not a package"},
      {{"size", "sample.ui"}, 0, "3560\n", ""},
      {{"size", "missing.ui"}, 1, "", "missing.ui: not a package"},
  };
  for (const auto& c : cases) {
    const nqtest::RunResult r = Nqpack(c.args);
    const std::string row = c.args[0] + " " + c.args[1];
    EXPECT_EQ(r.exit_code, c.exit_code) << row << "\n" << r.err;
    EXPECT_EQ(r.out, c.out) << row;
    if (c.err_fragment.empty()) {
      EXPECT_EQ(r.err, "") << row;
    } else {
      EXPECT_NE(r.err.find(c.err_fragment), std::string::npos) << row << ": " << r.err;
    }
  }
}

// With no destination the entry is written beside the package under its own name; with one, it is
// written under the given name.
TEST_F(NqpackTool, UnpackBesideOrToADestination) {
  WriteBytes(folder_.Join("sample.ui"), ReadBytes(Golden("sample.ui")));
  const std::string want = ReadBytes(Golden("sample.txt"));
  nqtest::RunResult r = Nqpack({"unpack", "sample.ui"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "unpacked sample.ui -> sample.txt: entry \"sample.txt\", 3560 bytes\n");
  EXPECT_TRUE(ReadBytes(folder_.Join("sample.txt")) == want);
  r = Nqpack({"unpack", "sample.ui", "copy.txt"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(ReadBytes(folder_.Join("copy.txt")) == want);
}

// Three bad packages: one with a bit (0x40) flipped at byte 200, one cut to its first 300 bytes,
// and one hand-built with the entry name "..".
TEST_F(NqpackTool, UnpackFailuresSayWhy) {
  std::string damaged = ReadBytes(Golden("sample.ui"));
  damaged[200] = static_cast<char>(damaged[200] ^ 0x40);
  WriteBytes(folder_.Join("damaged.ui"), damaged);
  WriteBytes(folder_.Join("cut.ui"), ReadBytes(Golden("sample.ui")).substr(0, 300));
  nqtest::HandMade evil;
  evil.name = "..";
  evil.packed = "x";
  evil.unpacked_length = 1;
  WriteBytes(folder_.Join("evil.ui"), nqtest::BuildPackage(evil));
  const struct {
    const char* package;
    const char* fragment;
  } cases[] = {
      {"damaged.ui", "checksum does not match"},
      {"cut.ui", "truncated"},
      {"evil.ui", "not a plain file name"},
      {"missing.ui", "not a package"},
  };
  for (const auto& c : cases) {
    const nqtest::RunResult r = Nqpack({"unpack", c.package});
    EXPECT_EQ(r.exit_code, 1) << c.package;
    EXPECT_EQ(r.out, "") << c.package;
    EXPECT_NE(r.err.find(c.fragment), std::string::npos) << c.package << ": " << r.err;
  }
  // Only the three packages remain, so no failed unpack left a file behind (missing.ui never
  // existed).
  EXPECT_EQ(nqtest::ListFolder(folder_.path()), "cut.ui damaged.ui evil.ui");
}

// CBF43926 is the usual CRC-32 check value of "123456789" and an empty file gives 00000000; the
// unreadable file is reported on standard error while the others are still printed, and the exit
// code is 1.
TEST_F(NqpackTool, CrcPrintsOneLinePerFile) {
  WriteBytes(folder_.Join("check.txt"), "123456789");
  WriteBytes(folder_.Join("empty.txt"), "");
  const nqtest::RunResult r = Nqpack({"crc", "check.txt", "missing.txt", "empty.txt"});
  EXPECT_EQ(r.exit_code, 1) << "one file could not be read";
  EXPECT_EQ(r.out, "CBF43926  check.txt\n00000000  empty.txt\n");
  EXPECT_NE(r.err.find("missing.txt"), std::string::npos) << r.err;
}

TEST_F(NqpackTool, PackFailuresAndUsage) {
  // A 24-character source name, one more than the 23 a package entry allows.
  WriteBytes(folder_.Join(std::string(24, 'n')), "x");
  const struct {
    std::vector<std::string> args;
    int exit_code;
    const char* fragment;  // in standard error, or standard output for --help
  } cases[] = {
      {{"pack", "missing.txt", "a.ui"}, 1, "cannot read the source"},
      {{"pack", std::string(24, 'n'), "a.ui"}, 1, "1 to 23 characters"},
      {{"--help"}, 0, "usage: nqpack"},
      {{}, 2, "no command"},
      {{"frobnicate"}, 2, "unknown command"},
      {{"pack", "only-one"}, 2, "wrong number of arguments"},
      {{"pack", "a", "b", "--time", "tomorrow"}, 2, "bad --time"},
  };
  for (const auto& c : cases) {
    std::string row;
    for (const auto& a : c.args) row += a + " ";
    const nqtest::RunResult r = Nqpack(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << row;
    // --help writes to standard output; every refusal writes to standard error.
    const std::string& text = c.exit_code == 0 ? r.out : r.err;
    EXPECT_NE(text.find(c.fragment), std::string::npos) << row << ": " << text;
  }
  // A bad SOURCE_DATE_EPOCH exits with 1, unlike bad arguments, which exit with 2.
  const nqtest::RunResult r = Nqpack({"pack", "x", "y.ui"}, "SOURCE_DATE_EPOCH", "yesterday");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("SOURCE_DATE_EPOCH"), std::string::npos) << r.err;
}

#ifdef _WIN32
// nqpack.exe carries no signing library: every signing command refuses
// plainly, writes nothing and never publishes an unsigned tree instead.
TEST_F(NqpackTool, SigningNeedsTheLinuxBuild) {
  // Each signing command must exit 1 with the refusal and create neither the key file nor the
  // output folder.
  const std::vector<std::string> cases[] = {
      {"keygen", "--type", "ecdsa", "k"},
      {"resign", "--keys", "keys", "tree"},
      {"rotate-root", "--keys", "keys", "--new-keys", "new", "tree"},
      {"publish", "suite", "out", "--keys", "keys"},
  };
  for (const auto& args : cases) {
    const nqtest::RunResult r = Nqpack(args);
    EXPECT_EQ(r.exit_code, 1) << args[0];
    EXPECT_NE(r.err.find("signing needs the Linux build of nqpack"), std::string::npos) << args[0] << ": " << r.err;
    EXPECT_FALSE(nqtest::Exists(folder_.Join("k.key")));
    EXPECT_FALSE(nqtest::Exists(folder_.Join("out")));
  }
}
#endif

}  // namespace
