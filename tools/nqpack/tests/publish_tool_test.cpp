// `nqpack publish` run as a program: natively the Linux tool, under Wine
// nqpack.exe. Both must write the golden tree byte for byte; the tree is read
// back with the engine's own manifest splitting and selection and with a
// package reader that shares no code with the writer.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <thread>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "file_selection.h"
#include "manifest_line.h"
#include "run_program.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

using nqtest::ReadBytes;
using nqtest::WriteBytes;

// NQPACK_TEST_DATA is a compile-time definition naming the data folder; every path below is joined
// to it with "/".
const std::string kData = NQPACK_TEST_DATA;
const std::string kSuite = kData + "/suite";
const std::string kGolden = kData + "/published";
// Passed to --time; the first two cases of the golden test expect the same tree from this and from
// the SOURCE_DATE_EPOCH value, so both must name the same instant.
const char kTime[] = "2024-01-15T10:30";

// Every file under `root`: "/"-separated relative path -> bytes.
std::map<std::string, std::string> TreeFiles(const std::string& root) {
  // Keys are ordered, so Names and whole-map comparisons see the tree in one fixed order whatever
  // order the directory is walked in.
  std::map<std::string, std::string> files;
  std::error_code ec;
  // An error from the iterator, including a missing root, just ends the walk; a missing tree
  // therefore reads as an empty map rather than failing.
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // generic_string makes the key "/"-separated on Windows too, so keys such as "PACK/readme.ui"
    // match on every host.
    if (it->is_regular_file()) files[it->path().lexically_relative(root).generic_string()] = ReadBytes(it->path().string());
  }
  return files;
}

// Space-separated list with a trailing space, in map order; comparing two of these shows which
// names differ when a tree check fails.
std::string Names(const std::map<std::string, std::string>& files) {
  std::string names;
  for (const auto& f : files) names += f.first + " ";
  return names;
}

// Formats the zlib CRC-32 as eight uppercase, zero-padded hex digits, the form the manifests list;
// a CRC of 0x1A2B becomes "00001A2B". The buffer of 9 leaves room for the terminator.
std::string CrcText(const std::string& bytes) {
  char text[9];
  std::snprintf(text, sizeof text, "%08lX",
                crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
  return text;
}

// The lines of one [SECTION] of an INI text.
std::vector<std::string> Section(const std::string& text, const std::string& name) {
  std::vector<std::string> lines;
  bool inside = false;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    // After the last line, end is text.size(), so at passes the end and the loop stops.
    at = end + 2;
    if (line.empty()) continue;
    if (line[0] == '[') inside = line == "[" + name + "]";
    else if (inside) lines.push_back(line);
  }
  return lines;
}

// The entry of a package of the tree, read by the independent reader.
nqtest::PlainEntry Entry(const std::string& root, const std::string& path) {
  // The returned entry carries a fault text that is empty when the package reads cleanly; callers
  // check it before trusting name and bytes.
  return nqtest::ReadPackagePlainly(ReadBytes(root + "/" + path));
}

// Each test gets its own temporary folder, and the tool runs with it as the working directory, so
// the relative "out" argument lands inside it.
class NqpackPublish : public ::testing::Test {
 protected:
  // With an empty env_name the child gets the test's environment unchanged.
  nqtest::RunResult Nqpack(const std::vector<std::string>& arguments, const std::string& env_name = "",
                           const std::string& env_value = "") {
    return nqtest::Run(program_, arguments, folder_.path(), env_name, env_value);
  }
  // A copy of the sample suite that a test may change.
  std::string CopySuite() {
    // fs::copy throws if the target already exists, so a test calls this once.
    const std::string copy = folder_.Join("suite");
    fs::copy(kSuite, copy, fs::copy_options::recursive);
    return copy;
  }

  // A suite of `count` files in `name` with the description that publishes
  // them: file i gets `content(i)`, names are `width` characters at most.
  template <typename Content>
  std::string MakeSuite(const std::string& name, int count, Content&& content, bool longNames = false) {
    const std::string suite = folder_.Join(name);
    fs::create_directory(suite);
    // The description uses LF line endings, unlike the CRLF text the tool writes.
    std::string description = "[PUBLISH]\nEngineVersion = 1.0.0.1\n[FILE]\n";
    for (int i = 0; i < count; ++i) {
      char number[8];
      std::snprintf(number, sizeof number, "f%04d", i);
      const std::string target = std::string(number) + (longNames ? "_abcdefghi.txt" : ".dat");
      const std::string package = std::string(number) + (longNames ? "_abcdefghij.ui" : ".ui");
      WriteBytes(suite + nqtest::Separator() + target, content(i));
      description += target + " | " + package + " | 1 | 0 | " + (longNames ? "abcdefghijklmnopqrs" : "-") + "\n";
    }
    WriteBytes(suite + nqtest::Separator() + "publish.cfg", description);
    return suite;
  }

  // The tool is looked up next to the test executable.
  const std::string program_ = nqtest::BesideTestProgram("nqpack");
  nqtest::TempFolder folder_;
};

TEST_F(NqpackPublish, TheTreeIsTheGoldenTreeOnEveryHost) {
  const std::map<std::string, std::string> golden = TreeFiles(kGolden);
  // Guards against a partial golden folder before it is compared against.
  ASSERT_EQ(golden.size(), 17u) << Names(golden);
  const struct {
    const char* how;
    std::vector<std::string> args;
    const char* env_value;  // SOURCE_DATE_EPOCH
  } cases[] = {
      {"--time", {"publish", kSuite, "out", "--time", kTime}, nullptr},
      {"SOURCE_DATE_EPOCH", {"publish", kSuite, "out"}, "1705314600"},  // 2024-01-15T10:30:00Z
      {"one thread", {"publish", kSuite, "out", "--time", kTime, "--jobs", "1"}, nullptr},
      {"four threads", {"publish", kSuite, "out", "--time", kTime, "--jobs=4"}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    // Each case publishes into an empty folder, so every file must be packed anew and none kept.
    fs::remove_all(folder_.Join("out"));
    const nqtest::RunResult r =
        c.env_value ? Nqpack(c.args, "SOURCE_DATE_EPOCH", c.env_value) : Nqpack(c.args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("-> out: 17 packed, 0 kept\n"), std::string::npos) << r.out;
    const std::map<std::string, std::string> tree = TreeFiles(folder_.Join("out"));
    ASSERT_EQ(Names(tree), Names(golden));
    // Comparing with == keeps a mismatch report to the file name rather than printing both
    // packages' bytes.
    for (const auto& f : golden) EXPECT_TRUE(tree.at(f.first) == f.second) << f.first << " differs from the golden tree";
    // Only "out" may remain in the working folder after a run.
    EXPECT_EQ(nqtest::ListFolder(folder_.path()), "out") << "no work file, staging or work folder is left";
  }
}

// Letters in flags switch settings on: K keyboard, S service, B BOIP, P patch. m_bNoFeature is
// true only when none of B, P and S is set, so K does not count: "" and "K" give true, "KS" gives
// false.
SessionSettings Settings(const std::string& flags, const std::string& lan = "", const std::string& type = "") {
  SessionSettings s;
  s.m_bKeyboard = flags.find('K') != std::string::npos;
  s.m_bService = flags.find('S') != std::string::npos;
  s.m_bBOIP = flags.find('B') != std::string::npos;
  s.m_bPatch = flags.find('P') != std::string::npos;
  s.m_bNoFeature = !(s.m_bBOIP || s.m_bPatch || s.m_bService);
  s.m_sDefaultAllow = "ALLOW";
  s.m_sPolicyIP = "A";
  s.m_sLan = lan;
  s.m_sType = type;
  return s;
}

TEST_F(NqpackPublish, TheEngineReadsBackEveryLineAndAFreshInstallPlansWhatItsSettingsSelect) {
  const nqtest::RunResult r = Nqpack({"publish", kSuite, "out", "--time", kTime});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string out = folder_.Join("out");

  // The manifest package holds tsman.cfg; each [FILE] line is then checked against the suite file
  // and against the package it names.
  const nqtest::PlainEntry manifest = Entry(out, "PACK/tsman.ui");
  ASSERT_EQ(manifest.fault, "");
  EXPECT_EQ(manifest.name, "tsman.cfg");
  std::vector<ManifestLine> lines;
  // Collects every file the configuration names, so the tree can be checked to hold those and
  // nothing else.
  std::set<std::string> packages = {"PACK/tsman.ui"};
  for (const std::string& text : Section(manifest.bytes, "FILE")) {
    ManifestLine line;
    ASSERT_EQ(ParseManifestLine(text, &line), ManifestLineError::kNone) << text;
    const std::string source = ReadBytes(kSuite + "/" + line.targetName);
    EXPECT_EQ(line.expectedCrc, CrcText(source)) << text;
    EXPECT_EQ(line.size, std::to_string(source.size())) << text;
    const nqtest::PlainEntry entry = Entry(out, "PACK/" + line.packageName);
    EXPECT_EQ(entry.fault, "") << text;
    EXPECT_EQ(entry.name, line.targetName) << text;
    EXPECT_TRUE(entry.bytes == source) << text << ": the package does not hold the suite file";
    packages.insert("PACK/" + line.packageName);
    lines.push_back(line);
  }
  // The sample description publishes twelve files through the manifest.
  ASSERT_EQ(lines.size(), 12u);

  const nqtest::PlainEntry engine = Entry(out, "engine.ui");
  ASSERT_EQ(engine.fault, "");
  EXPECT_EQ(engine.name, "engine.cfg");
  EXPECT_EQ(engine.bytes, "[UPDATE]\r\nVersion=3.1.0.7\r\n\r\n[PRODUCT]\r\nTessarin Suite=tsprod.ui\r\n");
  const nqtest::PlainEntry product = Entry(out, "CONFIG/tsprod.ui");
  ASSERT_EQ(product.fault, "");
  EXPECT_EQ(product.name, "tsprod.cfg");
  packages.insert({"engine.ui", "CONFIG/tsprod.ui"});
  // The product configuration lists the engine's own files in an [ENGINE] section, two in the
  // sample suite.
  const std::vector<std::string> engineLines = Section(product.bytes, "ENGINE");
  ASSERT_EQ(engineLines.size(), 2u);
  for (const std::string& text : engineLines) {
    // package=target,CRC,0,server folder,0,size
    std::vector<std::string> f;
    // If a line had no '=', npos + 1 wraps to 0 and parsing starts at the line's beginning. For
    // "x.ui=a.dll,0000ABCD,0,ENGINE,0,12", the fields are
    // {"a.dll","0000ABCD","0","ENGINE","0","12"} and the package is "ENGINE/x.ui".
    size_t at = text.find('=') + 1;
    for (size_t comma; (comma = text.find(',', at)) != std::string::npos; at = comma + 1) f.push_back(text.substr(at, comma - at));
    f.push_back(text.substr(at));
    ASSERT_EQ(f.size(), 6u) << text;
    const std::string package = f[3] + "/" + text.substr(0, text.find('='));
    const std::string source = ReadBytes(kSuite + "/" + f[0]);
    EXPECT_EQ(f[1], CrcText(source)) << text;
    EXPECT_EQ(f[5], std::to_string(source.size())) << text;
    const nqtest::PlainEntry entry = Entry(out, package);
    EXPECT_EQ(entry.fault, "") << text;
    EXPECT_EQ(entry.name, f[0]) << text;
    EXPECT_TRUE(entry.bytes == source) << text;
    packages.insert(package);
  }
  std::set<std::string> inTree;
  for (const auto& f : TreeFiles(out)) inTree.insert(f.first);
  EXPECT_TRUE(inTree == packages) << "the tree holds exactly the configuration and the packages it names";

  // Nothing installed yet: every selected line is planned.
  const struct {
    const char* who;
    SessionSettings settings;
    unsigned language;
    std::string plan;  // target names in manifest order
  } cases[] = {
      {"English, no features", Settings(""), 0x0409, "Tswarden.exe readme.txt english.txt skin.zip "},
      {"Korean, keyboard and service", Settings("KS"), 0x0412,
       "Tswarden.exe Tsshortcut.exe readme.txt keyboard.dat korean.txt skin.zip helper.sys "},
      {"English, BOIP and patch", Settings("BP"), 0x0409,
       "Tswarden.exe Tsshortcut.exe readme.txt english.txt advis_en.ini permit.lst hosts_a.lst skin.zip "},
      {"Spanish with Lan Korean, USB", Settings("", "Korean", "USB"), 0x040A,
       "Tswarden.exe readme.txt korean.txt skin.zip usbtool.exe "},
  };
  for (const auto& c : cases) {
    std::string plan;
    for (const ManifestLine& line : lines) {
      // Lines are walked in manifest order, so a plan lists targets in that order. The callback
      // passed here always answers false.
      if (IsLineSelected(line, c.settings, c.language, [] { return false; }, SelectionPurpose::kUpdate)) {
        plan += line.targetName + " ";
      }
    }
    EXPECT_EQ(plan, c.plan) << c.who;
  }
}

TEST_F(NqpackPublish, ASecondPublishRewritesOnlyWhatChanged) {
  const std::string suite = CopySuite(), out = folder_.Join("out");
  nqtest::RunResult r = Nqpack({"publish", suite, "out", "--time", kTime});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::map<std::string, std::string> before = TreeFiles(out);

  WriteBytes(suite + "/readme.txt", "a new readme\r\n");
  WriteBytes(suite + "/nqbundle.dll", ReadBytes(suite + "/nqbundle.dll") + "patched");
  // A new --time makes every rewritten package differ in its time stamp, as the readme check below
  // confirms.
  r = Nqpack({"publish", suite, "out", "--time", "2025-06-01T08:00"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Four are packed: the two changed files' packages, plus the manifest and the product
  // configuration, which list their new CRCs and sizes. The other thirteen are kept.
  EXPECT_NE(r.out.find(": 4 packed, 13 kept\n"), std::string::npos) << r.out;
  const std::map<std::string, std::string> after = TreeFiles(out);
  ASSERT_EQ(Names(after), Names(before));
  const std::set<std::string> changed = {"PACK/readme.ui", "ENGINE/lib/nqbundle.ui", "PACK/tsman.ui",
                                         "CONFIG/tsprod.ui"};
  for (const auto& f : before) {
    const bool same = after.at(f.first) == f.second;
    EXPECT_EQ(same, changed.count(f.first) == 0) << f.first << (same ? " was not rewritten" : " was rewritten");
    // Every file gets its own "kept" or "packed" note in standard output.
    EXPECT_NE(r.out.find((same ? "kept " : "packed ") + f.first + "\n"), std::string::npos) << f.first << "\n" << r.out;
  }
  const nqtest::PlainEntry readme = Entry(out, "PACK/readme.ui");
  EXPECT_EQ(readme.bytes, "a new readme\r\n");
  EXPECT_NE(readme.time_stamp, nqtest::ReadPackagePlainly(before.at("PACK/readme.ui")).time_stamp);

  // A row left out of the description leaves the tree with it.
  std::string description = ReadBytes(suite + "/publish.cfg");
  // Removes the text from the first "skin.zip" through the end of that line, newline included.
  description.erase(description.find("skin.zip"), description.find('\n', description.find("skin.zip")) -
                                                      description.find("skin.zip") + 1);
  WriteBytes(suite + "/publish.cfg", description);
  r = Nqpack({"publish", suite, "out", "--time", "2025-06-01T08:00"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Only the manifest is rewritten, and sixteen files remain in the tree.
  EXPECT_NE(r.out.find(": 1 packed, 15 kept\n"), std::string::npos) << r.out;
  EXPECT_FALSE(nqtest::Exists(out + "/PACK/skin.ui"));
  EXPECT_EQ(Entry(out, "PACK/tsman.ui").bytes.find("skin"), std::string::npos);
  EXPECT_EQ(nqtest::ListFolder(folder_.path()), "out suite");
}

// The whole description is checked before anything is written. Every faulty row is reported as
// file:line, not just the first one, and the previous tree stays byte for byte.
TEST_F(NqpackPublish, ARefusedDescriptionNamesItsLinesAndWritesNothing) {
  const std::string suite = CopySuite(), out = folder_.Join("out");
  ASSERT_EQ(Nqpack({"publish", suite, "out", "--time", kTime}).exit_code, 0);
  const std::map<std::string, std::string> before = TreeFiles(out);
  // The sample description has 24 lines; a [FILE] header and two faulty rows follow.
  WriteBytes(suite + "/publish.cfg", ReadBytes(suite + "/publish.cfg") +
                                         "[FILE]\nreadme.txt | readme2.ui | 7 | 0 | -\nmissing.txt | m.ui | 1 | 0 | -\n");
  const nqtest::RunResult r = Nqpack({"publish", suite, "out", "--time", "2025-06-01T08:00"});
  // Exit code 1 is a failure of the run, as opposed to 2 for a usage error.
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  const std::string shown = suite + nqtest::Separator() + "publish.cfg";
  EXPECT_EQ(r.err, "nqpack: " + shown + ":26: readme.txt: destination type \"7\" is none of \"1\" (install "
                   "directory), \"2\" (Windows directory), \"4\" (system directory)\n"
                   "nqpack: " + shown + ":27: missing.txt: no such file in the suite folder\n");
  const std::map<std::string, std::string> after = TreeFiles(out);
  EXPECT_TRUE(after == before) << "the published tree is untouched";
  EXPECT_EQ(nqtest::ListFolder(folder_.path()), "out suite");
}

// A non-empty output folder without PACK/tsman.ui is refused, so publishing cannot overwrite an
// unrelated folder.
TEST_F(NqpackPublish, AFolderThatIsNoPublishedTreeIsLeftAlone) {
  fs::create_directory(folder_.Join("home"));
  WriteBytes(folder_.Join("home") + nqtest::Separator() + "keep.txt", "mine");
  const nqtest::RunResult r = Nqpack({"publish", kSuite, "home", "--time", kTime});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("is not a published tree (no PACK/tsman.ui); it is left alone"), std::string::npos) << r.err;
  EXPECT_EQ(nqtest::ListFolder(folder_.Join("home")), "keep.txt");
  EXPECT_EQ(nqtest::ListFolder(folder_.path()), "home");
}

TEST_F(NqpackPublish, OneThreadAndFourThreadsWriteTheSameTreeAndNotes) {
  // Every third file is random bytes, the rest text, sizes growing with i: i = 3 gives 22,931
  // random bytes, and i = 1 gives 4,002 text bytes.
  const std::string suite = MakeSuite("suite", 40, [](int i) {
    return i % 3 == 0 ? nqtest::RandomBytes(20000 + 977 * i, i) : nqtest::TextBytes(1000 + 3001 * i, i);
  });
  for (int round = 0; round < 2; ++round) {
    // The second round publishes over the trees the first round left in "one" and "four".
    SCOPED_TRACE(round == 0 ? "first publish" : "publish over the previous tree, two files changed");
    if (round == 1) {
      WriteBytes(suite + "/f0007.dat", "changed");
      WriteBytes(suite + "/f0031.dat", nqtest::RandomBytes(5000, 99));
    }
    const nqtest::RunResult one = Nqpack({"publish", suite, "one", "--time", kTime, "--jobs", "1"});
    const nqtest::RunResult four = Nqpack({"publish", suite, "four", "--time", kTime, "--jobs", "4"});
    ASSERT_EQ(one.exit_code, 0) << one.err;
    ASSERT_EQ(four.exit_code, 0) << four.err;
    const std::map<std::string, std::string> a = TreeFiles(folder_.Join("one")), b = TreeFiles(folder_.Join("four"));
    // Forty packages and three further files.
    ASSERT_EQ(a.size(), 43u) << Names(a);
    ASSERT_EQ(Names(a), Names(b));
    for (const auto& f : a) EXPECT_TRUE(b.at(f.first) == f.second) << f.first << " differs";
    std::string oneNotes = one.out, fourNotes = four.out;
    // The closing summary names the output folder, which differs between the runs, so it is cut
    // off before the notes are compared.
    oneNotes.erase(oneNotes.rfind("published "));
    fourNotes.erase(fourNotes.rfind("published "));
    EXPECT_EQ(oneNotes, fourNotes) << "the notes come in the tree's order";
    // In the second round, the two changed packages and the manifest are packed.
    const char* counts = round == 0 ? ": 43 packed, 0 kept\n" : ": 3 packed, 40 kept\n";
    EXPECT_NE(one.out.find(counts), std::string::npos) << one.out;
  }
}

// The CRC-32 the configuration lists and the package's content come from the
// same read, whatever happens to the file meanwhile.
TEST_F(NqpackPublish, AFileRewrittenWhilePublishingIsListedWithItsPackagesCrc) {
  // The two contents have the same size, so the size listed stays right whichever one a read
  // catches; only the CRC can tell them apart.
  const std::string first = nqtest::TextBytes(2 * 1024 * 1024, 1), second = nqtest::TextBytes(2 * 1024 * 1024, 2);
  // Opening the file for in/out requires it to exist, so the suite is written before the writer
  // thread starts.
  const std::string suite = MakeSuite("suite", 3, [&](int i) { return i == 1 ? first : "small " + std::to_string(i); });
  const std::string big = suite + "/f0001.dat";
  std::atomic<bool> stop{false};
  std::atomic<int> rewrites{0};
  std::thread writer([&] {
    // In place, never shorter: every read sees the same size.
    std::fstream file(fs::path(big), std::ios::in | std::ios::out | std::ios::binary);
    // Alternates the two contents until stopped, racing every publish below.
    for (int n = 0; !stop.load(); ++n) {
      const std::string& bytes = n % 2 ? second : first;
      file.seekp(0);
      file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      file.flush();
      ++rewrites;
    }
  });
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const nqtest::RunResult r = Nqpack({"publish", suite, "out", "--time", kTime});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> lines = Section(Entry(folder_.Join("out"), "PACK/tsman.ui").bytes, "FILE");
    ASSERT_EQ(lines.size(), 3u);
    ManifestLine line;
    // The manifest keeps description order, so the second line is f0001's.
    ASSERT_EQ(ParseManifestLine(lines[1], &line), ManifestLineError::kNone);
    const nqtest::PlainEntry entry = Entry(folder_.Join("out"), "PACK/f0001.ui");
    ASSERT_EQ(entry.fault, "");
    EXPECT_EQ(line.expectedCrc, CrcText(entry.bytes)) << "the listed CRC-32 is the package content's";
    EXPECT_EQ(line.size, std::to_string(entry.bytes.size()));
  }
  stop = true;
  writer.join();
  // More than one rewrite shows the writer really ran alongside the publishes.
  EXPECT_GT(rewrites.load(), 1) << "the file was rewritten while it was published";
}

// Each case starts from a fresh tree and damages PACK/readme.ui. The next publish must detect the
// damage, repack it and report why, leaving a package equal to the golden one because suite and
// time match the golden run.
TEST_F(NqpackPublish, ADamagedPreviousPackageIsRepacked) {
  const std::string suite = CopySuite(), out = folder_.Join("out");
  const std::string source = ReadBytes(suite + "/readme.txt");
  const struct {
    const char* what;
    std::string (*damage)(const std::string& package, const std::string& source);
    const char* why;
  } cases[] = {
      {"a byte of the body flipped", [](const std::string& p, const std::string&) {
         std::string d = p;
         d[d.size() / 2] ^= 0x20;
         return d;
       }, "PACK/readme.ui: the previous package "},
      {"a sound package of other bytes of the same size", [](const std::string&, const std::string& s) {
         nqtest::HandMade made;
         made.name = "readme.txt";
         made.packed = s;
         made.packed[0] ^= 1;
         made.unpacked_length = static_cast<uint32_t>(s.size());
         return nqtest::BuildPackage(made);
       }, "PACK/readme.ui: the previous package does not hold the same bytes"},
      {"the package cut short", [](const std::string& p, const std::string&) { return p.substr(0, p.size() - 1); },
       "PACK/readme.ui: the previous package is damaged: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(out);
    ASSERT_EQ(Nqpack({"publish", suite, "out", "--time", kTime}).exit_code, 0);
    const std::string package = out + "/PACK/readme.ui";
    WriteBytes(package, c.damage(ReadBytes(package), source));
    const nqtest::RunResult r = Nqpack({"publish", suite, "out", "--time", kTime});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find(std::string("repacked ") + c.why), std::string::npos) << r.out;
    // Only the damaged package is rewritten; the manifest and configuration still list the same
    // file.
    EXPECT_NE(r.out.find(": 1 packed, 16 kept\n"), std::string::npos) << r.out;
    const nqtest::PlainEntry entry = Entry(out, "PACK/readme.ui");
    EXPECT_EQ(entry.fault, "");
    EXPECT_TRUE(entry.bytes == source) << "the new tree's package holds the file";
    EXPECT_TRUE(ReadBytes(package) == ReadBytes(kGolden + "/PACK/readme.ui"));
  }
}

TEST_F(NqpackPublish, AManifestOverTheOldSectionLimitIsPublishedWithAWarning) {
  const std::string suite = MakeSuite("suite", 500, [](int) { return std::string("x"); }, true);
  const nqtest::RunResult r = Nqpack({"publish", suite, "out", "--time", kTime});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<std::string> lines = Section(Entry(folder_.Join("out"), "PACK/tsman.ui").bytes, "FILE");
  // Here needed is 1 + 500 × 77 = 38,501. Of these lines, 425 fit, since 1 + 425 × 77 = 32,726 ≤
  // 32,767, while 426 lines would take 32,803.
  ASSERT_EQ(lines.size(), 500u);
  // A buffer of 32,767 characters holds whole lines with their zeros and a
  // last zero: here 425 lines of 76 characters.
  size_t needed = 1;
  for (const std::string& line : lines) {
    ASSERT_EQ(line.size(), 76u) << line;
    needed += line.size() + 1;
  }
  EXPECT_EQ(r.err, "nqpack: warning: PACK/tsman.ui: the [FILE] section is " + std::to_string(needed) +
                       " characters long; clients that keep the old 32,767-character limit see only its first 425 "
                       "of 500 lines\n");

  // One line fewer than the limit allows: no warning.
  const std::string small = MakeSuite("small", 425, [](int) { return std::string("x"); }, true);
  const nqtest::RunResult fits = Nqpack({"publish", small, "small-out", "--time", kTime});
  ASSERT_EQ(fits.exit_code, 0) << fits.err;
  EXPECT_EQ(fits.err, "");
}

TEST_F(NqpackPublish, UsageAndHelp) {
  const struct {
    std::vector<std::string> args;
    int exit_code;
    // Exit codes: 0 for help, 1 for a failure of the run, 2 for a usage error.
    const char* fragment;  // in standard error, or standard output for --help
  } cases[] = {
      {{"publish", "suite"}, 2, "wrong number of arguments for 'publish'"},
      {{"publish", folder_.Join("none"), "out"}, 1, "publish.cfg: cannot read the description file"},
      {{"--help"}, 0, "Tswarden.exe | Tswarden.ui | 1 | 0 | -"},
      {{"crc", "x", "--time", kTime}, 2, "--time only applies to 'pack' and 'publish'"},
      {{"--help"}, 0, "publish SUITE OUT [--time YYYY-MM-DDTHH:MM] [--jobs N]"},
      {{"--help"}, 0, "see\nonly the lines that fit"},
      {{"pack", "a", "b", "--jobs", "2"}, 2, "--jobs only applies to 'publish'"},
      {{"publish", "a", "b", "--jobs", "0"}, 2, "bad --jobs '0' (a number of threads from 1 to 256)"},
      {{"publish", "a", "b", "--jobs=many"}, 2, "bad --jobs 'many'"},
      {{"publish", "a", "b", "--jobs"}, 2, "--jobs needs a value"},
  };
  for (const auto& c : cases) {
    std::string row;
    for (const auto& a : c.args) row += a + " ";
    const nqtest::RunResult r = Nqpack(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << row;
    // Help goes to standard output, and every error goes to standard error.
    const std::string& text = c.exit_code == 0 ? r.out : r.err;
    EXPECT_NE(text.find(c.fragment), std::string::npos) << row << ": " << text;
  }
}

}  // namespace
