// The skin archive check on archives written here (zip_writer.h): entry names
// that stay in the skin folder and those that leave it, the expansion bound
// (64 times the archive, at most 1 GiB), and damaged, truncated, zip64,
// encrypted and inconsistent archives. Every case also checks that the check
// never reads outside the archive.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>

#include "skin_archive_check.h"
#include "zip_writer.h"

using namespace tess::engine;

namespace {

using engine_test::SparseBytes;
using engine_test::ZipWriter;
using V = SkinArchiveVerdict;

// Binary units: 1 << 30 is 1,073,741,824 bytes and 1 << 20 is 1,048,576, and the bound rows
// compare against these exactly, so decimal megabytes would not match.
constexpr unsigned long long kGiB = 1ull << 30;
constexpr unsigned long long kMiB = 1ull << 20;

// Builds the message streamed after each verdict expectation: the verdict's text, the entry in
// quotes and the running sum, so a wrong verdict also shows which entry it stopped at and how many
// bytes were counted.
std::string Describe(const SkinArchiveCheck& check) {
  return std::string(SkinArchiveVerdictText(check.verdict)) + " entry=\"" + check.entry +
         "\" expanded=" + std::to_string(check.expandedBytes);
}

// Runs the check on `archive`, failing the test on any read outside it.
SkinArchiveCheck Check(const SparseBytes& archive, const std::string& folder) {
  // The check gets only the archive's size and a reader callback, so every byte it looks at passes
  // through the expectation below.
  return CheckSkinArchive(archive.size(), folder,
                          [&](unsigned long long offset, size_t length, std::string* out) {
                            // `offset <= size` is tested first, so `size - offset` cannot wrap; a
                            // single `offset + length <= size` could wrap for a huge length and
                            // let an out-of-range read pass.
                            EXPECT_TRUE(offset <= archive.size() && length <= archive.size() - offset)
                                << "read of " << length << " bytes at " << offset << " in an archive of "
                                << archive.size();
                            // The callback hands back Read's own result, so the check sees the
                            // reader's success or failure as it is.
                            return archive.Read(offset, length, out);
                          });
}

// Lets hand-made byte strings that ZipWriter would never produce (text, cut or shifted archives)
// go through Check like any built archive.
SparseBytes FromBytes(const std::string& bytes) {
  SparseBytes out;
  out.Append(bytes);
  return out;
}

TEST(SkinArchiveCheck, ArchivesBelowTheirFolderAreAccepted) {
  // 5000 bytes of one letter, deflated in several rows; the expected sums count uncompressed
  // bytes, so the first row is 5000 + 5 for "hello" + 0 for the two folders = 5005.
  const std::string lines(5000, 'x');
  const struct {
    const char* row;
    ZipWriter zip;
    const char* folder;
    unsigned long long wantExpanded;
  } cases[] = {
      {"stored and deflated files with their folders", ZipWriter()
                                                          .Stored("skin/", "")
                                                          .Stored("skin/img/", "")
                                                          .Deflated("skin/img/back.bmp", lines)
                                                          .Stored("skin/readme.txt", "hello"),
       "skin", 5005},
      {"folder in other letter case, back slashes", ZipWriter().Stored("SKIN\\Img\\a.bmp", "abc"), "skin", 3},
      {"tsskin archive", ZipWriter().Deflated("tsskin/a.ini", lines).Stored("TsSkin/b", "b"), "tsskin", 5001},
      {"dots inside names", ZipWriter().Stored("skin/.hidden", "1").Stored("skin/a..b/c.d", "2"), "skin", 2},
      {"bytes above 127 in a name", ZipWriter().Stored("skin/caf\xc3\xa9.bmp", "1"), "skin", 1},
      {"data descriptors", ZipWriter().Deflated("skin/a.txt", lines).DataDescriptor().Stored("skin/b", "bb"),
       "skin", 5002},
      {"an archive comment", ZipWriter().Stored("skin/a", "a").Comment("made for the skin"), "skin", 1},
      {"a comment holding an end record's signature",
       ZipWriter().Stored("skin/a", "a").Comment(std::string("PK\x05\x06", 4) + std::string(18, 'c')), "skin", 1},
      {"no entries at all", ZipWriter(), "skin", 0},
  };
  // The comment row whose text starts with an end record's signature must not be taken for the
  // real end record, and an archive with no entries is accepted with a sum of 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    // Build() is called per row, so each row's archive is checked on its own.
    const SkinArchiveCheck got = Check(c.zip.Build(), c.folder);
    EXPECT_EQ(V::kAccepted, got.verdict) << Describe(got);
    // An accepted archive names no entry.
    EXPECT_EQ("", got.entry);
    // The sum counts every entry's uncompressed size, e.g. "tsskin archive" is 5000 + 1 = 5001,
    // whatever the letter case of the folder.
    EXPECT_EQ(c.wantExpanded, got.expandedBytes);
  }
}

// Rows include names that only Windows path rules turn into an escape: a drive letter, a colon
// before a stream name, empty, "." and ".." parts, and parts made only of dots or spaces.
TEST(SkinArchiveCheck, AnEntryOutsideTheFolderRefusesTheWholeArchive) {
  const struct {
    const char* name;
    const char* folder;
  } cases[] = {
      {"../x", "skin"},
      {"other/x", "skin"},
      {"skin/../x", "skin"},
      {"skin/a/../../x", "skin"},
      {"skin\\..\\x", "skin"},
      {"/skin/x", "skin"},
      {"\\skin\\x", "skin"},
      {"C:x", "skin"},
      {"C:/skin/x", "skin"},
      {"skin/C:x", "skin"},
      {"skin/a.bmp:stream", "skin"},
      {"tsskin/x", "skin"},
      {"skin/x", "tsskin"},
      {"tsskin/../skin/x", "tsskin"},
      {"skin", "skin"},
      {"skinx/a", "skin"},
      {"skin./a", "skin"},
      {"skin//a", "skin"},
      {"skin/a//", "skin"},
      {"skin/a\\\\b", "skin"},
      {"skin/./a", "skin"},
      {"skin/.", "skin"},
      {"skin/..", "skin"},
      {"skin/../", "skin"},
      {"skin/.../x", "skin"},  // Windows drops trailing dots: "..." names nothing
      {"skin/.. /x", "skin"},  // and trailing spaces: ".. " is ".."
      {"skin/ /x", "skin"},
      {"", "skin"},
      {"skin/a", ""},
  };
  for (const auto& c : cases) {
    // The name and folder are quoted so the rows with an empty name or an empty folder can be told
    // apart in a failure.
    SCOPED_TRACE(std::string("\"") + c.name + "\" for folder \"" + c.folder + "\"");
    // A good entry first (when there can be one): the refusal covers it too.
    ZipWriter zip;
    // With an empty folder no good entry is written, because "" + "/fine.bmp" would itself begin
    // with a slash.
    if (*c.folder) zip.Stored(std::string(c.folder) + "/fine.bmp", "ok");
    // The bad entry is written after the good one, so the verdict must still refuse the whole
    // archive and name the bad entry, not fine.bmp.
    const SkinArchiveCheck got = Check(zip.Stored(c.name, "x").Build(), c.folder);
    EXPECT_EQ(V::kEntryOutsideFolder, got.verdict) << Describe(got);
    EXPECT_EQ(c.name, got.entry);
  }
  // A NUL cuts a name short for anyone reading it as a C string.
  const std::string withNul("skin/a\0/../../x", 15);
  const SkinArchiveCheck got = Check(ZipWriter().Stored(withNul, "x").Build(), "skin");
  EXPECT_EQ(V::kEntryOutsideFolder, got.verdict) << Describe(got);
  // Compared as a std::string of 15 bytes, so the reported entry must keep the part after the NUL.
  EXPECT_EQ(withNul, got.entry);
}

// The bound is 64 times the archive, capped at 1 GiB: 16 MiB times 64 is exactly 1 GiB, so 16 MiB
// - 1 still gives 64 times and every larger size gives the cap.
TEST(SkinArchiveCheck, ExpansionBound) {
  const struct {
    unsigned long long archiveBytes;
    unsigned long long want;
  } cases[] = {
      {0, 0},
      {1, 64},
      {1000, 64000},
      {16 * kMiB - 1, 64 * (16 * kMiB - 1)},
      {16 * kMiB, kGiB},
      {16 * kMiB + 1, kGiB},
      {5 * kGiB, kGiB},
      {ULLONG_MAX, kGiB},
  };
  for (const auto& c : cases) {
    // ULLONG_MAX times 64 would wrap in unsigned arithmetic; expecting kGiB requires the cap to
    // hold without that product wrapping.
    EXPECT_EQ(c.want, SkinArchiveExpansionBound(c.archiveBytes)) << "archive of " << c.archiveBytes << " bytes";
  }
}

// Archives whose declared sizes add up to the bound plus `over` bytes (which
// may be negative). The size fields have a fixed width, so the archive's size
// does not depend on what they say: it is measured first.
TEST(SkinArchiveCheck, DeclaredSizesAreHeldToTheBound) {
  const struct {
    const char* row;
    // The zero tail gives each deflated entry compressed bytes without writing them, so a 32 MiB
    // entry stays cheap in SparseBytes.
    unsigned long long zeroTail;  // unwritten compressed bytes per entry
    int entries;
    long long over;
    V want;
  } cases[] = {
      {"64 times a 100 kB archive exactly", 100000, 1, 0, V::kAccepted},
      {"one byte more than 64 times", 100000, 1, 1, V::kTooLarge},
      {"64 times, over two entries", 100000, 2, 0, V::kAccepted},
      {"one byte more over two entries", 100000, 2, 1, V::kTooLarge},
      {"1 GiB from a 32 MiB archive (64 times would allow 2 GiB)", 32 * kMiB, 2, 0, V::kAccepted},
      {"one byte more than 1 GiB", 32 * kMiB, 2, 1, V::kTooLarge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    // Builds the same entries for any declared total; only the 32-bit size fields change with it.
    auto make = [&](unsigned long long total) {
      ZipWriter zip;
      zip.Stored("skin/", "");
      for (int i = 0; i < c.entries; ++i) {
        // The remainder goes to the first entry so the shares add up to `total` exactly, e.g.
        // total 7 over 2 entries gives 4 and 3.
        const unsigned long long share = total / c.entries + (i == 0 ? total % c.entries : 0);
        // The cast keeps the low 32 bits; the totals of these rows stay at or below 1 GiB + 1,
        // which fits.
        zip.Deflated("skin/part" + std::to_string(i) + ".bmp", "").ZeroTail(c.zeroTail).UncompressedSize(
            static_cast<uint32_t>(share));
      }
      return zip.Build();
    };
    // Measured with a total of 0: with one 100000-byte tail the archive is a little over 100000
    // bytes, so the total is 64 times that, a little over 6.4 million.
    const unsigned long long archiveBytes = make(0).size();
    // For the 32 MiB rows the archive exceeds 64 MiB, so 64 times it would pass 2 GiB and the 1
    // GiB cap is what the rows hit.
    const unsigned long long total = SkinArchiveExpansionBound(archiveBytes) + c.over;
    const SparseBytes archive = make(total);
    // If the rebuilt archive had another size, the bound would have been computed for the wrong
    // archive and every row would be off.
    ASSERT_EQ(archiveBytes, archive.size());
    const SkinArchiveCheck got = Check(archive, "skin");
    EXPECT_EQ(c.want, got.verdict) << Describe(got);
    // The sum is expected to equal the declared total in refused rows too.
    EXPECT_EQ(total, got.expandedBytes);
    if (c.want == V::kTooLarge) {
      // With one byte over, the first share alone stays within the bound, so only the last entry's
      // share makes the sum cross it.
      EXPECT_EQ("skin/part" + std::to_string(c.entries - 1) + ".bmp", got.entry) << "the entry that crossed it";
    }
  }

  // Sizes that add up past 4 GiB: a 32-bit sum would come to 0.
  const SparseBytes wraps = ZipWriter()
                                .Deflated("skin/a", "")
                                .ZeroTail(2100000)
                                .UncompressedSize(0x80000000u)
                                .Deflated("skin/b", "")
                                .ZeroTail(2100000)
                                .UncompressedSize(0x80000000u)
                                .Build();
  // The archive is about 4.2 million bytes, so its bound is about 269 million: each 0x80000000
  // entry alone already exceeds it.
  const SkinArchiveCheck got = Check(wraps, "skin");
  EXPECT_EQ(V::kTooLarge, got.verdict) << Describe(got);
  // Expecting 1 << 32 rather than 1 << 31 shows both entries are summed in 64 bits even after the
  // first has passed the bound.
  EXPECT_EQ(1ull << 32, got.expandedBytes);
}

TEST(SkinArchiveCheck, DamagedTruncatedAndUnexpandableArchivesAreRefused) {
  const ZipWriter good = ZipWriter().Stored("skin/a.bmp", "first").Deflated("skin/b.bmp", std::string(300, 'b'));
  // Flat() gives contiguous bytes, so the rows below can cut, shift and extend the good archive.
  const std::string goodBytes = good.Build().Flat();
  // Where the end record says the directory starts.
  const size_t offsetField = goodBytes.size() - 22 + 16;
  uint32_t directoryOffset = 0;
  for (int i = 3; i >= 0; --i)
    directoryOffset = directoryOffset << 8 | static_cast<unsigned char>(goodBytes[offsetField + i]);
  // kNotAnArchive rows cannot be read as one consistent zip; kUnsupported rows are consistent but
  // use what the check will not expand, and "shorter than an end record" is 4 + 17 = 21 bytes, one
  // short of 22.
  const struct {
    const char* row;
    SparseBytes archive;
    V want;
    const char* wantEntry;
  } cases[] = {
      // Not archives, or cut short.
      {"empty file", FromBytes(""), V::kNotAnArchive, ""},
      {"shorter than an end record", FromBytes(std::string("PK\x05\x06", 4) + std::string(17, '\0')),
       V::kNotAnArchive, ""},
      {"text", FromBytes(std::string(500, 't')), V::kNotAnArchive, ""},
      {"last byte cut", FromBytes(goodBytes.substr(0, goodBytes.size() - 1)), V::kNotAnArchive, ""},
      {"first half only", FromBytes(goodBytes.substr(0, goodBytes.size() / 2)), V::kNotAnArchive, ""},
      {"bytes after the end record", FromBytes(goodBytes + "trailing"), V::kNotAnArchive, ""},
      // An empty archive's end record as the comment: a reader searching
      // forwards would find the entries, one searching backwards none.
      {"a second end record in the comment",
       ZipWriter(good).Comment(ZipWriter().Build().Flat()).Build(), V::kNotAnArchive, ""},
      {"first bytes cut (offsets point wrong)", FromBytes(goodBytes.substr(4)), V::kNotAnArchive, ""},
      // A directory that does not agree with itself or the file.
      {"fewer entries counted than present", ZipWriter(good).Counts(1, 1).Build(), V::kNotAnArchive, ""},
      {"more entries counted than present", ZipWriter(good).Counts(3, 3).Build(), V::kNotAnArchive, ""},
      {"entries on this disk differ from the total", ZipWriter(good).Counts(1, 2).Build(), V::kNotAnArchive, ""},
      {"directory past the end record", ZipWriter(good).DirectorySize(5000).Build(), V::kNotAnArchive, ""},
      {"directory offset off by one", ZipWriter(good).DirectoryOffset(directoryOffset + 1).Build(),
       V::kNotAnArchive, ""},
      {"local header named otherwise", ZipWriter().Stored("skin/a.bmp", "x").LocalName("../a.bmp").Build(),
       V::kNotAnArchive, "skin/a.bmp"},
      {"local header name of another length",
       ZipWriter().Stored("skin/a.bmp", "x").LocalName("skin/a.bmp/../../../x").Build(), V::kNotAnArchive,
       "skin/a.bmp"},
      {"local header offset wrong", ZipWriter().Stored("skin/a", "x").Stored("skin/b", "y").LocalOffset(1).Build(),
       V::kNotAnArchive, "skin/b"},
      {"data running into the directory", ZipWriter().Stored("skin/a", "x").Sizes(400, 400).Build(),
       V::kNotAnArchive, "skin/a"},
      // Well formed, but not what the plug-in expands.
      {"encrypted", ZipWriter().Stored("skin/a", "x").Flags(1).Build(), V::kUnsupported, "skin/a"},
      {"strongly encrypted", ZipWriter().Stored("skin/a", "x").Flags(0x40).Build(), V::kUnsupported, "skin/a"},
      {"bzip2", ZipWriter().Stored("skin/a", "x").Method(12).Build(), V::kUnsupported, "skin/a"},
      {"several parts", ZipWriter(good).Disks(1, 1).Build(), V::kUnsupported, ""},
      {"entry on another part", ZipWriter().Stored("skin/a", "x").StartDisk(1).Build(), V::kUnsupported, "skin/a"},
      {"stored entry whose sizes differ", ZipWriter().Stored("skin/a", "xy").Sizes(2, 3).Build(), V::kUnsupported,
       "skin/a"},
      {"deflated entry beyond deflate's ratio",
       ZipWriter().Deflated("skin/a", std::string(1000, 'a')).UncompressedSize(2000000).Build(), V::kUnsupported,
       "skin/a"},
      {"deflated entry with no data but a size", ZipWriter().Deflated("skin/a", "").Sizes(0, 10).Build(),
       V::kUnsupported, "skin/a"},
      // Zip64 markers: the real sizes would be elsewhere.
      {"uncompressed size 0xFFFFFFFF", ZipWriter().Stored("skin/a", "x").Sizes(1, 0xFFFFFFFFu).Build(),
       V::kUnsupported, "skin/a"},
      {"compressed size 0xFFFFFFFF", ZipWriter().Stored("skin/a", "x").Sizes(0xFFFFFFFFu, 1).Build(),
       V::kUnsupported, "skin/a"},
      {"local offset 0xFFFFFFFF", ZipWriter().Stored("skin/a", "x").LocalOffset(0xFFFFFFFFu).Build(),
       V::kUnsupported, "skin/a"},
      {"start disk 0xFFFF", ZipWriter().Stored("skin/a", "x").StartDisk(0xFFFF).Build(), V::kUnsupported,
       "skin/a"},
      {"entry count 0xFFFF", ZipWriter(good).Counts(0xFFFF, 0xFFFF).Build(), V::kUnsupported, ""},
      {"directory offset 0xFFFFFFFF", ZipWriter(good).DirectoryOffset(0xFFFFFFFFu).Build(), V::kUnsupported, ""},
      {"directory size 0xFFFFFFFF", ZipWriter(good).DirectorySize(0xFFFFFFFFu).Build(), V::kUnsupported, ""},
      {"zip64 end locator", ZipWriter(good).Zip64Locator().Build(), V::kUnsupported, ""},
      // Read whole, the directory is held to a size no skin archive needs.
      {"directory of 16 MiB and a byte",
       ZipWriter().Stored("skin/a", "x").ZeroTail(17 * kMiB).DirectoryOffset(0).DirectorySize(16 * kMiB + 1).Build(),
       V::kUnsupported, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    const SkinArchiveCheck got = Check(c.archive, "skin");
    EXPECT_EQ(c.want, got.verdict) << Describe(got);
    // Faults in the end record or the directory as a whole leave the entry empty; faults in one
    // entry name it, and the modifiers apply to the entry just written, so LocalOffset(1) after
    // "skin/b" names skin/b.
    EXPECT_EQ(c.wantEntry, got.entry);
  }
}

TEST(SkinArchiveCheck, AReadErrorRefusesTheArchive) {
  const SparseBytes archive = ZipWriter().Stored("skin/a", "x").Stored("skin/b", "y").Build();
  // Fail the n-th read, for every read the check makes.
  for (int failAt = 0;; ++failAt) {
    SCOPED_TRACE("read " + std::to_string(failAt) + " fails");
    int reads = 0;
    const SkinArchiveCheck got =
        CheckSkinArchive(archive.size(), "skin", [&](unsigned long long offset, size_t length, std::string* out) {
          // Post-increment: the read with zero-based index failAt fails, and every other read goes
          // through.
          if (reads++ == failAt) return false;
          return archive.Read(offset, length, out);
        });
    // The check made no more than failAt reads, so none failed and the archive must pass.
    if (reads <= failAt) {
      EXPECT_EQ(V::kAccepted, got.verdict) << Describe(got);
      EXPECT_GE(failAt, 3) << "the end, the directory and a local header at least are read";
      break;
    }
    // A failure at any earlier read position refuses the archive as unreadable.
    EXPECT_EQ(V::kNotAnArchive, got.verdict) << Describe(got);
  }
  // A reader that hands back fewer bytes than asked for.
  const SkinArchiveCheck short_read =
      CheckSkinArchive(archive.size(), "skin", [&](unsigned long long offset, size_t length, std::string* out) {
        // The reader keeps reporting Read's result while bringing one byte fewer, so the check
        // must compare what arrived with what it asked for; the `length > 0` test keeps 0 - 1 from
        // wrapping to SIZE_MAX.
        return archive.Read(offset, length > 0 ? length - 1 : 0, out);
      });
  EXPECT_EQ(V::kNotAnArchive, short_read.verdict) << Describe(short_read);
}

// The texts go into debug lines: each verdict must be told apart.
TEST(SkinArchiveCheck, EveryVerdictHasATextOfItsOwn) {
  // The five verdicts listed here are the ones the other tests expect.
  const V verdicts[] = {V::kAccepted, V::kNotAnArchive, V::kEntryOutsideFolder, V::kTooLarge, V::kUnsupported};
  std::set<std::string> seen;
  for (V verdict : verdicts) {
    const std::string text = SkinArchiveVerdictText(verdict);
    EXPECT_FALSE(text.empty()) << static_cast<int>(verdict);
    // insert's second member is false when the text is already in the set, so two verdicts sharing
    // a text fail here.
    EXPECT_TRUE(seen.insert(text).second) << "\"" << text << "\" twice";
  }
}

}  // namespace
