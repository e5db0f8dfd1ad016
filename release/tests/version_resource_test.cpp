// Every shipped binary says which release it belongs to: its VERSIONINFO
// resource (numbers and texts) and, for the programs with a command line,
// --version. The expected version comes from the build (the project version),
// not from the header the binaries are built with.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "process_helper.h"

namespace {

// Binaries are looked for beside the test executable, joined with a backslash.
std::string BinaryPath(const char* name) { return tess_test::ExecutableDir() + "\\" + name; }

// "1.2.3.4" -> {1, 2, 3, 4}; the test's own reading of the expected version.
std::vector<unsigned> VersionParts(const std::string& text) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  // Anything with fewer than four numbers, such as "1.2.3", gives an empty vector, which the size
  // check at the test's start turns into a failure.
  if (std::sscanf(text.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d) != 4) return {};
  return {a, b, c, d};
}

// Holds its own copy of a file's version resource; both queries return pointers into that copy, so
// they are valid only while the block lives.
class VersionBlock {
 public:
  explicit VersionBlock(const std::string& path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    // Zero means the file is missing or has no version resource, and present() then stays false.
    if (size == 0) return;
    data_.resize(size);
    // A failed read empties the buffer, so present() is false rather than the buffer holding
    // unread bytes.
    if (!GetFileVersionInfoA(path.c_str(), 0, size, data_.data())) data_.clear();
  }
  bool present() const { return !data_.empty(); }

  const VS_FIXEDFILEINFO* Fixed() {
    void* value = nullptr;
    UINT length = 0;
    // The root path "\\" yields the fixed-size part, and a shorter length is treated as absent
    // rather than read past its end.
    if (!present() || !VerQueryValueA(data_.data(), "\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO))
      return nullptr;
    return static_cast<const VS_FIXEDFILEINFO*>(value);
  }

  // A text of the US English, Unicode block; nullptr when absent.
  const char* Text(const char* name) {
    void* value = nullptr;
    UINT length = 0;
    const std::string path = std::string("\\StringFileInfo\\040904B0\\") + name;
    if (!present() || !VerQueryValueA(data_.data(), path.c_str(), &value, &length)) return nullptr;
    return static_cast<const char*>(value);
  }

 private:
  std::vector<char> data_;
};

struct Shipped {
  const char* file;
  DWORD file_type;
  const char* description;
  bool self_registers;
};

const Shipped kShipped[] = {
    {"TsfetchV.dll", VFT_DLL, "Tessarin Suite VT download engine", false},
    {"nqbundle.dll", VFT_DLL, "Tessarin package library", false},
    {"Tsrenew.exe", VFT_APP, "Tessarin Suite VT updater", false},
    {"SarvikVT.OCX", VFT_DLL, "SarvikVT ActiveX Control Module", true},
    {"Tsexpand.dll", VFT_DLL, "Tessarin Suite VT unzip plug-in", false},
    {"Tspend.exe", VFT_APP, "Tessarin Suite VT pending-move program", false},
    {"nqpack.exe", VFT_APP, "Tessarin package tool", false},
    {"pagehost.exe", VFT_APP, "Tessarin page host", false},
    {"tuftool.exe", VFT_APP, "Tessarin signed-metadata tool", false},
};

TEST(VersionResource, EveryShippedBinaryCarriesTheReleaseVersion) {
  const std::vector<unsigned> want = VersionParts(TESS_EXPECTED_VERSION);
  ASSERT_EQ(4u, want.size()) << TESS_EXPECTED_VERSION;
  const DWORD want_ms = MAKELONG(want[1], want[0]);
  const DWORD want_ls = MAKELONG(want[3], want[2]);
  for (const Shipped& s : kShipped) {
    SCOPED_TRACE(s.file);
    VersionBlock block(BinaryPath(s.file));
    ASSERT_TRUE(block.present()) << "no VERSIONINFO resource";
    const VS_FIXEDFILEINFO* fixed = block.Fixed();
    ASSERT_NE(nullptr, fixed);
    EXPECT_EQ(VS_FFI_SIGNATURE, fixed->dwSignature);
    EXPECT_EQ(want_ms, fixed->dwFileVersionMS);
    EXPECT_EQ(want_ls, fixed->dwFileVersionLS);
    EXPECT_EQ(want_ms, fixed->dwProductVersionMS);
    EXPECT_EQ(want_ls, fixed->dwProductVersionLS);
    // An OCX is expected to report VFT_DLL like the other libraries.
    EXPECT_EQ(s.file_type, fixed->dwFileType);

    const struct {
      const char* name;
      std::string want;
    } texts[] = {
        {"FileVersion", TESS_EXPECTED_VERSION},
        {"ProductVersion", TESS_EXPECTED_VERSION},
        {"OriginalFilename", s.file},
        {"ProductName", "Tessarin Suite VT"},
        {"CompanyName", "ZOKRA"},
        {"FileDescription", s.description},
    };
    for (const auto& t : texts) {
      const char* got = block.Text(t.name);
      ASSERT_NE(nullptr, got) << t.name;
      EXPECT_EQ(t.want, got) << t.name;
    }
    // regsvr32 and installers read this to know the module registers itself.
    EXPECT_EQ(s.self_registers, block.Text("OLESelfRegister") != nullptr);
  }
}

TEST(VersionOption, EachToolPrintsTheReleaseVersion) {
  const std::string v = TESS_EXPECTED_VERSION;
  const struct {
    const char* program;
    std::string want_line;
  } cases[] = {
      {"nqpack.exe", "nqpack " + v + " (package library 1.0.0.6)"},
      {"pagehost.exe", "pagehost " + v},
      {"Tspend.exe", "Tspend " + v},
      {"tuftool.exe", "tuftool " + v},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    tess_test::ProcessOptions options;
    options.capture_output = true;
    const tess_test::RunResult r = tess_test::RunProcess(BinaryPath(c.program), {"--version"}, options, 60000);
    ASSERT_TRUE(r.started) << r.error;
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(0u, r.exit_code);
    // The whole output must be exactly this one line, so any extra or missing line fails.
    EXPECT_EQ(std::vector<std::string>({c.want_line}), r.OutputLines()) << r.output;
  }
}

}  // namespace
