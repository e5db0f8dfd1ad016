// The packer's work file "nqc.tmp" in the current folder: made new for each
// pack, never through a link, never over a file that is not a left work
// file, and removed however the pack ends.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <string>

#include "nqbundle.h"
#include "test_support.h"

namespace {

using nqtest::ReadBytes;
using nqtest::WriteBytes;

class WorkFileTest : public ::testing::Test {
 protected:
  WorkFileTest() {
    // What a pack that stopped half-way leaves: the plain block, then more.
    const std::string s = nqtest::Separator();
    // WorkFile::Create accepts an existing regular file that begins with the banner and its
    // terminating zero, which the start of any finished package does.
    left_work_file_ = ReadBytes(std::string(NQBUNDLE_TEST_DATA) + s + "sample.ui").substr(0, 150);
  }
  nqtest::TempFolder folder_;
  // Members are built in declaration order, so the temporary folder exists before the current
  // directory moves into it, and the directory is restored before the folder goes; the plain name
  // "nqc.tmp" in the packer therefore lands inside the folder.
  nqtest::CurrentDirectory cwd_{folder_.path()};
  std::string left_work_file_;
};

TEST_F(WorkFileTest, WhatIsAlreadyThere) {
  enum Kind { kNothing, kEmptyFile, kLeftWorkFile, kOtherFile, kFolder, kLinkToVictim, kLinkToMissing, kLinkToWorkLike };
  const struct {
    const char* what;
    Kind kind;
    bool packs;
  } cases[] = {
      {"nothing", kNothing, true},
      {"an empty file left by an earlier pack", kEmptyFile, true},
      {"a work file left by an earlier pack", kLeftWorkFile, true},
      {"a file of other bytes", kOtherFile, false},
      {"a folder", kFolder, false},
#ifndef _WIN32
      {"a link to another file", kLinkToVictim, false},
      {"a link to a missing file", kLinkToMissing, false},
      {"a link to a file that looks like a work file", kLinkToWorkLike, false},
#endif
  };
  const std::string work = folder_.Join("nqc.tmp"), victim = folder_.Join("victim.bin");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(folder_.Join("src.txt"), nqtest::TextBytes(20000, 1));
    // In the work-like link case the target holds bytes that Create would accept as a regular
    // file, so refusing it shows that the link itself is refused, not the bytes behind it.
    const std::string victim_bytes = c.kind == kLinkToWorkLike ? left_work_file_ : "precious";
    if (c.kind != kLinkToMissing) WriteBytes(victim, victim_bytes);
    switch (c.kind) {
      case kNothing: break;
      case kEmptyFile: WriteBytes(work, ""); break;
      case kLeftWorkFile: WriteBytes(work, left_work_file_); break;
      case kOtherFile: WriteBytes(work, "precious"); break;
      case kFolder: ASSERT_EQ(NqkMakeDirectory(work.c_str()), 1); break;
      // The link kinds exist only off Windows, so on Windows this branch is never reached.
      default:
#ifndef _WIN32
        ASSERT_EQ(symlink(victim.c_str(), work.c_str()), 0);
#endif
        break;
    }
    // NqPackUI returns 1 when the pack succeeds and 0 when it is refused.
    EXPECT_EQ(NqPackUI(folder_.Join("src.txt").c_str(), folder_.Join("a.ui").c_str()), c.packs ? 1 : 0);
    if (c.kind == kLinkToMissing) {
      EXPECT_FALSE(nqtest::Exists(victim)) << "nothing made through the link";
    } else {
      EXPECT_TRUE(ReadBytes(victim) == victim_bytes) << "the other file as it was";
    }
    if (c.packs) {
      // A size of 20000 shows that the package holds the whole source, not a part cut short by the
      // work file.
      EXPECT_EQ(NqUnpackUI_FileSize(folder_.Join("a.ui").c_str()), 20000u);
      EXPECT_FALSE(nqtest::Exists(work)) << "the work file removed";
    } else {
      EXPECT_FALSE(nqtest::Exists(folder_.Join("a.ui")));
      if (c.kind == kOtherFile) {
        EXPECT_EQ(ReadBytes(work), "precious");
      }
    }
    // Cleanup goes by kind: a folder needs the directory call, and unlink removes a link itself
    // without following it; calls on names that are not there just fail.
    if (c.kind == kFolder) NqkRemoveDirectory(work.c_str());
#ifndef _WIN32
    unlink(work.c_str());
#endif
    NqkDeleteFile(work.c_str());
    NqkDeleteFile(victim.c_str());
    NqkDeleteFile(folder_.Join("a.ui").c_str());
    // Checked after the cleanup, so a file the pack made beside the package or the work file would
    // show up here.
    EXPECT_EQ(nqtest::ListFolder(folder_.path()), "src.txt") << "nothing else made";
  }
}

TEST_F(WorkFileTest, IsNeverTheSourceOrThePackage) {
  // A source or package that is the file "nqc.tmp" is refused and keeps its
  // bytes, even when they look like a work file left by an earlier pack.
  const std::string s = nqtest::Separator();
  const struct {
    const char* what;
    std::string source;
    std::string package;
  } cases[] = {
      {"source by its plain name", "nqc.tmp", folder_.Join("a.ui")},
      {"source by its full path", folder_.Join("nqc.tmp"), folder_.Join("a.ui")},
      {"source through a dotted path", "." + s + "nqc.tmp", folder_.Join("a.ui")},
      {"package by its plain name", folder_.Join("src.txt"), "nqc.tmp"},
      {"package by its full path", folder_.Join("src.txt"), folder_.Join("nqc.tmp")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Rewritten before every case, so each case starts from work-file bytes that a refused pack
    // must leave unchanged.
    WriteBytes(folder_.Join("nqc.tmp"), left_work_file_);
    WriteBytes(folder_.Join("src.txt"), "payload");
    EXPECT_EQ(NqPackUI(c.source.c_str(), c.package.c_str()), 0);
    EXPECT_TRUE(ReadBytes(folder_.Join("nqc.tmp")) == left_work_file_);
    // Exactly these two names: no package was made and no extra work file appeared.
    EXPECT_EQ(nqtest::ListFolder(folder_.path()), "nqc.tmp src.txt");
  }
  {
    SCOPED_TRACE("package naming the work file before it exists");
    NqkDeleteFile(folder_.Join("nqc.tmp").c_str());
    EXPECT_EQ(NqPackUI(folder_.Join("src.txt").c_str(), ("." + s + "nqc.tmp").c_str()), 0);
    EXPECT_EQ(nqtest::ListFolder(folder_.path()), "src.txt");
  }
  {
    SCOPED_TRACE("a missing source named like the work file");
    // The earlier block deleted "nqc.tmp", so this source is missing, and the refusal must not
    // create it.
    EXPECT_EQ(NqPackUI("nqc.tmp", folder_.Join("a.ui").c_str()), 0);
    EXPECT_EQ(nqtest::ListFolder(folder_.path()), "src.txt");
  }
}

}  // namespace
