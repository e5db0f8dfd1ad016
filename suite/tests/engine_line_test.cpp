// Lines of the product configuration's [ENGINE] section: how a line splits
// into its parts, which lines are refused and why, and the server-folder rule
// the publisher shares.
#include <gtest/gtest.h>

#include <climits>

#include "engine_line.h"
#include "line_fields.h"

namespace {

TEST(EngineLine, SplitsKeyAndSixFields) {
  const struct {
    const char* text;
    const char* package;
    const char* target;
    const char* crc;
    const char* field3;
    const char* folder;
    const char* field5;
    const char* size;
  } cases[] = {
      {"e.ui=e.dll,0A1B2C3D,0,ENGINE,0,120", "e.ui", "e.dll", "0A1B2C3D", "0", "ENGINE", "0", "120"},
      // An empty field does not exist: the fields after it move up.
      {"e.ui=e.dll,,0A1B2C3D,0,ENGINE,0,120", "e.ui", "e.dll", "0A1B2C3D", "0", "ENGINE", "0", "120"},
      {"e.ui=,,e.dll,C,x,ENGINE,y,7", "e.ui", "e.dll", "C", "x", "ENGINE", "y", "7"},
      // Text after the sixth field is ignored.
      {"e.ui=e.dll,C,0,a/b/c,0,9,extra,more", "e.ui", "e.dll", "C", "0", "a/b/c", "0", "9"},
      // The key ends at the first "="; later ones belong to the fields.
      {"k=t.dll,C=D,0,f,0=1,1", "k", "t.dll", "C=D", "0", "f", "0=1", "1"},
      // No part has a length limit of its own here.
      {"a-package-name-of-many-characters.ui=a-target-name-longer-than-nineteen.dll,C,0,"
       "engine/files/of/this/release,0,1",
       "a-package-name-of-many-characters.ui", "a-target-name-longer-than-nineteen.dll", "C", "0",
       "engine/files/of/this/release", "0", "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EngineLine line;
    ASSERT_EQ(EngineLineError::kNone, ParseEngineLine(c.text, &line));
    EXPECT_EQ(c.package, line.packageName);
    EXPECT_EQ(c.target, line.targetName);
    EXPECT_EQ(c.crc, line.expectedCrc);
    EXPECT_EQ(c.field3, line.field3);
    EXPECT_EQ(c.folder, line.serverFolder);
    EXPECT_EQ(c.field5, line.field5);
    EXPECT_EQ(c.size, line.size);
  }
}

TEST(EngineLine, LinesThatBreakTheFormatOrNameUnsafeFilesAreRefused) {
  const struct {
    const char* text;
    EngineLineError want;
  } cases[] = {
      {"no equals sign", EngineLineError::kNoKey},
      {"", EngineLineError::kNoKey},
      {"e.ui=", EngineLineError::kMissingFields},
      {"e.ui=e.dll,C,0,ENGINE,0", EngineLineError::kMissingFields},
      // An empty field shifts the rest: the line lacks its sixth field.
      {"e.ui=e.dll,C,,ENGINE,0,", EngineLineError::kMissingFields},
      {"e.ui=e.dll,C,0,ENGINE,0,1", EngineLineError::kNone},
      // Package and target names are plain file names.
      {"=e.dll,C,0,ENGINE,0,1", EngineLineError::kUnsafePackageName},
      {"..=e.dll,C,0,ENGINE,0,1", EngineLineError::kUnsafePackageName},
      {"a/b.ui=e.dll,C,0,ENGINE,0,1", EngineLineError::kUnsafePackageName},
      {"e.ui=..\\..\\evil.dll,C,0,ENGINE,0,1", EngineLineError::kUnsafeTargetName},
      {"e.ui=C:evil.dll,C,0,ENGINE,0,1", EngineLineError::kUnsafeTargetName},
      {"e.ui=sub/e.dll,C,0,ENGINE,0,1", EngineLineError::kUnsafeTargetName},
      {"e.ui=nul.dll,C,0,ENGINE,0,1", EngineLineError::kUnsafeTargetName},
      {"e.ui=e.dll.,C,0,ENGINE,0,1", EngineLineError::kUnsafeTargetName},
      {"e.ui=..,C,0,ENGINE,0,1", EngineLineError::kUnsafeTargetName},
      // The server folder: "/"-separated plain names, none empty, "." or "..".
      {"e.ui=e.dll,C,0,..,0,1", EngineLineError::kUnsafeServerFolder},
      {"e.ui=e.dll,C,0,.,0,1", EngineLineError::kUnsafeServerFolder},
      {"e.ui=e.dll,C,0,a/../../b,0,1", EngineLineError::kUnsafeServerFolder},
      {"e.ui=e.dll,C,0,/ENGINE,0,1", EngineLineError::kUnsafeServerFolder},
      {"e.ui=e.dll,C,0,ENGINE/,0,1", EngineLineError::kUnsafeServerFolder},
      {"e.ui=e.dll,C,0,a//b,0,1", EngineLineError::kUnsafeServerFolder},
      {"e.ui=e.dll,C,0,a\\b,0,1", EngineLineError::kUnsafeServerFolder},
      {"e.ui=e.dll,C,0,C:,0,1", EngineLineError::kUnsafeServerFolder},
      {"e.ui=e.dll,C,0,x?y,0,1", EngineLineError::kUnsafeServerFolder},
      // Both are appended to the engine URL: they must ask for exactly that file.
      {"%2e%2e%2f%2e%2e%2fx=e.dll,C,0,ENGINE,0,1", EngineLineError::kUrlUnsafePackageName},
      {"e#.ui=e.dll,C,0,ENGINE,0,1", EngineLineError::kUrlUnsafePackageName},
      {"e .ui=e.dll,C,0,ENGINE,0,1", EngineLineError::kUrlUnsafePackageName},
      {"e;x.ui=e.dll,C,0,ENGINE,0,1", EngineLineError::kUrlUnsafePackageName},
      {"e.ui=e.dll,C,0,%2e%2e,0,1", EngineLineError::kUrlUnsafeServerFolder},
      {"e.ui=e.dll,C,0,ENGINE/a%2fb,0,1", EngineLineError::kUrlUnsafeServerFolder},
      {"e.ui=e.dll,C,0,ENGINE/x#y,0,1", EngineLineError::kUrlUnsafeServerFolder},
      {"e.ui=e.dll,C,0,my engine,0,1", EngineLineError::kUrlUnsafeServerFolder},
      // The target name is never part of a URL: it may hold such characters.
      {"e.ui=e #1;%.dll,C,0,ENGINE,0,1", EngineLineError::kNone},
      {"e-1_(x)~@.ui=e.dll,C,0,ENGINE/v2.0/x86,0,1", EngineLineError::kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EngineLine line;
    const EngineLineError got = ParseEngineLine(c.text, &line);
    EXPECT_EQ(c.want, got) << EngineLineErrorText(got);
  }
}

TEST(ServerFolder, SegmentsAreCutAtEverySlash) {
  const struct {
    const char* folder;
    std::vector<std::string> segments;
    bool ok;
  } cases[] = {
      {"ENGINE", {"ENGINE"}, true},
      {"a/b/c", {"a", "b", "c"}, true},
      {"a//b", {"a", "", "b"}, false},
      {"", {""}, false},
      {"/", {"", ""}, false},
      {"a/./b", {"a", ".", "b"}, false},
      {"a/b/..", {"a", "b", ".."}, false},
      {"a b/c.d", {"a b", "c.d"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(c.segments, ServerFolderSegments(c.folder));
    EXPECT_EQ(c.ok, IsServerFolder(c.folder));
  }
}

TEST(LineFields, SizeFieldsCountAsTheDownloadPlanDoes) {
  const struct {
    const char* text;
    int want;
  } cases[] = {
      {"120", 120}, {"0", 0}, {"", 0}, {"x", 0}, {"-5", 0}, {"12abc", 12},
      {"2147483647", INT_MAX}, {"2147483648", INT_MAX}, {"99999999999999999999999", INT_MAX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.want, SizeFieldBytes(c.text));
  }
}

}  // namespace
