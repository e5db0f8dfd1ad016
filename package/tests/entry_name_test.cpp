// Entry names: the base name of a source, which stored names are safe to
// write, and where an unpacked entry goes.
#include <gtest/gtest.h>

#include <string>

#include "entry_name.h"
#include "test_support.h"

namespace {

using namespace nqbundle;

TEST(EntryNames, BaseNameAndSafety) {
  const std::string s = nqtest::Separator();
  const struct {
    std::string path;
    std::string base;
  } bases[] = {
      {"engine.cfg", "engine.cfg"},
      {"dir" + s + "engine.cfg", "engine.cfg"},
      {s + "a" + s + "b" + s + "x.ui", "x.ui"},
      {"dir" + s, ""},
  };
  for (const auto& c : bases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(BaseName(c.path), c.base);
  }

  const struct {
    std::string name;
    bool safe;
  } names[] = {
      {"engine.cfg", true}, {"..foo", true}, {"a b", true}, {".hidden", true},
      {"", false}, {".", false}, {"..", false}, {"a\\b", false}, {"a/b", false},
      {"\\abs", false}, {"/abs", false}, {"C:x", false}, {"file:stream", false},
      // Windows drops trailing dots and spaces: another file than the one named.
      {"engine.cfg.", false}, {"engine.cfg ", false}, {"name...", false}, {"name. ", false},
      // Device names, in any case, alone or before an extension.
      {"NUL", false}, {"nul", false}, {"Nul.txt", false}, {"nul.tar.gz", false}, {"NUL .txt", false},
      {"CON", false}, {"con.cfg", false}, {"PRN", false}, {"prn.ui", false}, {"AUX", false},
      {"aux.c", false}, {"COM1", false}, {"com9.txt", false}, {"LPT1", false}, {"lpt9.log", false},
      {"CONIN$", false}, {"conout$.x", false}, {"COM\xB9", false}, {"lpt\xB3.txt", false},
      {"COM0", false}, {"lpt0.txt", false}, {"CLOCK$", false},
      // Characters Windows forbids in file names.
      {"a<b", false}, {"a>b", false}, {"a\"b", false}, {"a|b", false}, {"a?b", false}, {"a*b", false},
      {"a\tb", false},
      // Names that only begin or end like a device.
      {"nullable.cfg", true}, {"console", true}, {"xnul", true}, {"COM10", true},
      {"LPT", true}, {"auxiliary.txt", true}, {"CONIN", true}, {"a.nul", true},
  };
  for (const auto& c : names) {
    SCOPED_TRACE("\"" + c.name + "\"");
    EXPECT_EQ(IsSafeEntryName(c.name), c.safe);
  }
}

TEST(EntryNames, OutputPathRules) {
  const std::string s = nqtest::Separator();
  const std::string pkg = "upd" + s + "engine.ui";
  const struct {
    const char* destination;
    std::string package;
    std::string stored;
    bool ok;
    std::string output;
  } cases[] = {
      {nullptr, pkg, "engine.cfg", true, "upd" + s + "engine.cfg"},
      {"", pkg, "engine.cfg", true, "upd" + s + "engine.cfg"},
      {nullptr, "engine.ui", "engine.cfg", true, "engine.cfg"},
      {nullptr, s + "engine.ui", "engine.cfg", true, s + "engine.cfg"},
      {"target/", pkg, "engine.cfg", true, "target/engine.cfg"},
      {"out.bin", pkg, "..", true, "out.bin"},
      {nullptr, pkg, "..", false, ""},
      {nullptr, pkg, "a:b", false, ""},
      {nullptr, pkg, "NUL", false, ""},
      {"target/", pkg, "com1.txt", false, ""},
      {"out.bin", pkg, "NUL", true, "out.bin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.destination ? c.destination : "(null)") + " | " + c.package + " | " + c.stored);
    std::string out;
    const bool ok = ResolveOutputPath(c.package, c.destination, c.stored, &out);
    EXPECT_EQ(ok, c.ok);
    if (ok && c.ok) {
      EXPECT_EQ(out, c.output);
    }
  }
  // A destination ending with this host's separator is a folder.
  std::string out;
  ASSERT_TRUE(ResolveOutputPath(pkg, ("target" + s).c_str(), "engine.cfg", &out));
  EXPECT_EQ(out, "target" + s + "engine.cfg");
  EXPECT_FALSE(ResolveOutputPath(pkg, ("target" + s).c_str(), "..", &out));
}

}  // namespace
