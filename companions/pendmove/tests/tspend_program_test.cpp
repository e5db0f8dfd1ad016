// Tspend.exe run as whoever starts the suite runs it, over lists in real
// folders: what it moves, keeps, refuses and drops, the line it prints for
// each record, its exit code, the list it leaves, and that a second run
// changes nothing.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fixtures.h"
#include "process_helper.h"
#include "scoped_handle.h"
#include "wine_check.h"

namespace {

using tess_test::FileExists;
using tess_test::ReadFileBytes;
using tess_test::TempDir;
using tess_test::WriteFileBytes;

constexpr DWORD kStoppedForTest = 99;

std::string TspendExe() { return tess_test::ExecutableDir() + "\\Tspend.exe"; }

std::string SystemFolder(UINT(WINAPI* get)(LPSTR, UINT)) {
  char buffer[MAX_PATH + 1] = {};
  get(buffer, sizeof(buffer));
  return buffer;
}

std::string UpperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

struct TspendRun {
  DWORD exit_code = 0;
  std::vector<std::string> lines;  // standard output and error, line ends removed
};

TspendRun RunTspend(const std::vector<std::string>& args, const std::string& program = TspendExe()) {
  tess_test::ProcessOptions options;
  options.capture_output = true;
  const tess_test::RunResult result = tess_test::RunProcess(program, args, options, 30000);
  TspendRun run;
  EXPECT_TRUE(result.started) << result.error;
  EXPECT_FALSE(result.timed_out);
  run.exit_code = result.exit_code;
  run.lines = result.OutputLines();
  return run;
}

// Every folder ("<dir>") and file (its bytes) below `root`, by relative path.
using Tree = std::map<std::string, std::string>;
void AddTree(const std::string& root, const std::string& prefix, Tree* tree) {
  WIN32_FIND_DATAA data;
  tess::ScopedFind find(FindFirstFileA((root + "\\*").c_str(), &data));
  if (!find) return;
  do {
    const std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      (*tree)[prefix + name] = "<dir>";
      AddTree(root + "\\" + name, prefix + name + "\\", tree);
    } else {
      (*tree)[prefix + name] = ReadFileBytes(root + "\\" + name);
    }
  } while (FindNextFileA(find.get(), &data));
}
Tree TreeOf(const std::string& root) {
  Tree tree;
  AddTree(root, "", &tree);
  return tree;
}

// The folders a case's texts name: %I% the install directory, %IU% the same
// in upper case, %O% a folder outside the three, %W% and %S% the Windows and
// system directories, %P% a name no other test or program uses there.
class Places {
 public:
  Places()
      : install_("pendmove"),
        other_("pendmove-other"),
        windows_(SystemFolder(GetWindowsDirectoryA)),
        system_(SystemFolder(GetSystemDirectoryA)),
        unique_("pendmove-" + std::to_string(GetCurrentProcessId())) {}
  // Files the test put into the Windows and system directories go with it.
  ~Places() {
    for (const std::string& path : placed_) {
      SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileA(path.c_str());
    }
  }
  Places(const Places&) = delete;
  Places& operator=(const Places&) = delete;

  std::string Expand(std::string text) const {
    std::vector<std::pair<std::string, std::string>> tokens = {
        {"%IU%", UpperAscii(install_.path())}, {"%I%", install_.path()}, {"%O%", other_.path()},
        {"%W%", windows_}, {"%S%", system_}, {"%P%", unique_}};
    tokens.insert(tokens.end(), extra_.begin(), extra_.end());
    for (const auto& token : tokens)
      for (std::size_t at; (at = text.find(token.first)) != std::string::npos;)
        text.replace(at, token.first.size(), token.second);
    return text;
  }
  // A token of the test's own, such as a short name known only once the file exists.
  void AddToken(const std::string& token, const std::string& value) { extra_.emplace_back(token, value); }

  // Makes a file (or, for "<dir>", a folder) at the expanded path.
  void Put(const std::string& path, const std::string& bytes) {
    const std::string full = Expand(path);
    Forget(full);
    if (bytes == "<dir>") {
      ASSERT_TRUE(CreateDirectoryA(full.c_str(), nullptr)) << full;
    } else {
      ASSERT_TRUE(WriteFileBytes(full, bytes)) << full;
    }
  }
  // Marks a path in the Windows or system directory for removal at the end.
  void Forget(const std::string& full) {
    if (full.compare(0, windows_.size(), windows_) == 0) placed_.push_back(full);
  }

  std::string install() const { return install_.path(); }
  std::string list() const { return install_.Join("tspend.cfg"); }

 private:
  TempDir install_;
  TempDir other_;
  std::string windows_;
  std::string system_;
  std::string unique_;
  std::vector<std::string> placed_;
  std::vector<std::pair<std::string, std::string>> extra_;
};

using Files = std::vector<std::pair<const char*, const char*>>;  // path, bytes ("<dir>": a folder)
constexpr const char* kAbsent = nullptr;

struct ListCase {
  const char* name;
  const char* list;
  Files before;
  std::vector<const char*> lines;
  DWORD exit_code;
  Files after;  // bytes kAbsent: no such file
};

const ListCase kListCases[] = {
    {"moves in section order, not file order, replacing what is there",
     "[3]\r\nFROM=%I%\\$c.dll\r\nTO=%I%\\c.dll\r\n"
     "[10]\r\nFROM=%I%\\$j.dat\r\nTO=%I%\\j.dat\r\n"
     "[1]\r\nFROM=%I%\\$a.exe\r\nTO=%I%\\a.exe\r\n"
     "[2]\r\nFROM=%I%\\$tsmsg.txt\r\nTO=%I%\\tsmsg.txt\r\n",
     {{"%I%\\$a.exe", "new a"}, {"%I%\\a.exe", "old a"}, {"%I%\\$tsmsg.txt", "messages"},
      {"%I%\\$c.dll", "new c"}, {"%I%\\$j.dat", "new j"}},
     {"[1] moved: %I%\\$a.exe -> %I%\\a.exe", "[2] moved: %I%\\$tsmsg.txt -> %I%\\tsmsg.txt",
      "[3] moved: %I%\\$c.dll -> %I%\\c.dll", "[10] moved: %I%\\$j.dat -> %I%\\j.dat"},
     0,
     {{"%I%\\a.exe", "new a"}, {"%I%\\$a.exe", kAbsent}, {"%I%\\tsmsg.txt", "messages"},
      {"%I%\\$tsmsg.txt", kAbsent}, {"%I%\\c.dll", "new c"}, {"%I%\\j.dat", "new j"}, {"%I%\\$j.dat", kAbsent}}},
    {"a \"USB\" record moves the file onto itself: it stays under its \"$\" name",
     "[1]\r\nFROM=%I%\\$usbguard.sys\r\nTO=%I%\\$usbguard.sys\r\n",
     {{"%I%\\$usbguard.sys", "usb"}},
     {"[1] already in place: %I%\\$usbguard.sys -> %I%\\$usbguard.sys"},
     0,
     {{"%I%\\$usbguard.sys", "usb"}, {"%I%\\usbguard.sys", kAbsent}}},
    {"the Windows and system directories",
     "[1]\r\nFROM=%W%\\$%P%.ini\r\nTO=%W%\\%P%.ini\r\n[2]\r\nFROM=%S%\\$%P%.dll\r\nTO=%S%\\%P%.dll\r\n",
     {{"%W%\\$%P%.ini", "new ini"}, {"%S%\\$%P%.dll", "new dll"}, {"%S%\\%P%.dll", "old dll"}},
     {"[1] moved: %W%\\$%P%.ini -> %W%\\%P%.ini", "[2] moved: %S%\\$%P%.dll -> %S%\\%P%.dll"},
     0,
     {{"%W%\\%P%.ini", "new ini"}, {"%W%\\$%P%.ini", kAbsent}, {"%S%\\%P%.dll", "new dll"},
      {"%S%\\$%P%.dll", kAbsent}}},
    {"the install directory written in another case",
     "[1]\r\nFROM=%IU%\\$a.dll\r\nTO=%IU%\\a.dll\r\n",
     {{"%I%\\$a.dll", "new a"}},
     {"[1] moved: %IU%\\$a.dll -> %IU%\\a.dll"},
     0,
     {{"%I%\\a.dll", "new a"}, {"%I%\\$a.dll", kAbsent}}},
    {"nothing staged: the record is dropped, the next one carried out",
     "[1]\r\nFROM=%I%\\$gone.dll\r\nTO=%I%\\gone.dll\r\n[2]\r\nFROM=%I%\\$a.dll\r\nTO=%I%\\a.dll\r\n",
     {{"%I%\\gone.dll", "installed"}, {"%I%\\$a.dll", "new a"}},
     {"[1] dropped: nothing staged: %I%\\$gone.dll -> %I%\\gone.dll", "[2] moved: %I%\\$a.dll -> %I%\\a.dll"},
     0,
     {{"%I%\\gone.dll", "installed"}, {"%I%\\a.dll", "new a"}}},
    {"a list without records is deleted", "; nothing left\r\n", {}, {}, 0, {}},
    {"an empty list is deleted", "", {}, {}, 0, {}},
    {"a refusal leaves its file alone and the good records are still carried out",
     "[1]\r\nFROM=%I%\\$a.dll\r\nTO=%I%\\b.dll\r\n[2]\r\nFROM=%I%\\$c.dll\r\nTO=%I%\\c.dll\r\n",
     {{"%I%\\$a.dll", "staged a"}, {"%I%\\$c.dll", "new c"}},
     {"[1] refused: TO is not FROM's name without the \"$\": %I%\\$a.dll -> %I%\\b.dll",
      "[2] moved: %I%\\$c.dll -> %I%\\c.dll"},
     2,
     {{"%I%\\$a.dll", "staged a"}, {"%I%\\b.dll", kAbsent}, {"%I%\\c.dll", "new c"}}},
    {"refused: FROM without \"$\"",
     "[1]\r\nFROM=%I%\\a.dll\r\nTO=%I%\\b.dll\r\n",
     {{"%I%\\a.dll", "a"}, {"%I%\\b.dll", "b"}},
     {"[1] refused: FROM is not a \"$\" file: %I%\\a.dll -> %I%\\b.dll"},
     2,
     {{"%I%\\a.dll", "a"}, {"%I%\\b.dll", "b"}}},
    {"refused: another folder",
     "[1]\r\nFROM=%I%\\$a.dll\r\nTO=%I%\\sub\\a.dll\r\n",
     {{"%I%\\$a.dll", "staged"}, {"%I%\\sub", "<dir>"}},
     {"[1] refused: FROM and TO are in different folders: %I%\\$a.dll -> %I%\\sub\\a.dll"},
     2,
     {{"%I%\\$a.dll", "staged"}, {"%I%\\sub\\a.dll", kAbsent}}},
    {"refused: a folder below the install directory",
     "[1]\r\nFROM=%I%\\sub\\$a.dll\r\nTO=%I%\\sub\\a.dll\r\n",
     {{"%I%\\sub", "<dir>"}, {"%I%\\sub\\$a.dll", "staged"}},
     {"[1] refused: folder is not the install, Windows or system directory: %I%\\sub\\$a.dll -> %I%\\sub\\a.dll"},
     2,
     {{"%I%\\sub\\$a.dll", "staged"}, {"%I%\\sub\\a.dll", kAbsent}}},
    {"refused: a folder outside the three",
     "[1]\r\nFROM=%O%\\$a.dll\r\nTO=%O%\\a.dll\r\n",
     {{"%O%\\$a.dll", "staged"}},
     {"[1] refused: folder is not the install, Windows or system directory: %O%\\$a.dll -> %O%\\a.dll"},
     2,
     {{"%O%\\$a.dll", "staged"}, {"%O%\\a.dll", kAbsent}}},
    {"refused: \"..\"",
     "[1]\r\nFROM=%I%\\sub\\..\\$a.dll\r\nTO=%I%\\a.dll\r\n",
     {{"%I%\\sub", "<dir>"}, {"%I%\\$a.dll", "staged"}},
     {"[1] refused: FROM is not a plain absolute path: %I%\\sub\\..\\$a.dll -> %I%\\a.dll"},
     2,
     {{"%I%\\$a.dll", "staged"}, {"%I%\\a.dll", kAbsent}}},
    {"refused: \".\"",
     "[1]\r\nFROM=%I%\\$a.dll\r\nTO=%I%\\.\\a.dll\r\n",
     {{"%I%\\$a.dll", "staged"}},
     {"[1] refused: TO is not a plain absolute path: %I%\\$a.dll -> %I%\\.\\a.dll"},
     2,
     {{"%I%\\$a.dll", "staged"}, {"%I%\\a.dll", kAbsent}}},
    {"refused: wildcard",
     "[1]\r\nFROM=%I%\\$*.dll\r\nTO=%I%\\*.dll\r\n",
     {{"%I%\\$a.dll", "staged"}},
     {"[1] refused: FROM is not a plain absolute path: %I%\\$*.dll -> %I%\\*.dll"},
     2,
     {{"%I%\\$a.dll", "staged"}, {"%I%\\a.dll", kAbsent}}},
    {"refused: a stream",
     "[1]\r\nFROM=%I%\\$a.dll:x\r\nTO=%I%\\a.dll:x\r\n",
     {{"%I%\\$a.dll", "staged"}},
     {"[1] refused: FROM is not a plain absolute path: %I%\\$a.dll:x -> %I%\\a.dll:x"},
     2,
     {{"%I%\\$a.dll", "staged"}, {"%I%\\a.dll", kAbsent}}},
    {"refused: a device name",
     "[1]\r\nFROM=%I%\\$con\r\nTO=%I%\\con\r\n",
     {{"%I%\\$con", "staged"}},
     {"[1] refused: TO is not a plain absolute path: %I%\\$con -> %I%\\con"},
     2,
     {{"%I%\\$con", "staged"}}},
    {"refused: relative paths",
     "[1]\r\nFROM=$a.dll\r\nTO=a.dll\r\n",
     {},
     {"[1] refused: FROM is not a plain absolute path: $a.dll -> a.dll"},
     2,
     {}},
    {"refused: FROM is a folder",
     "[1]\r\nFROM=%I%\\$sub\r\nTO=%I%\\sub\r\n",
     {{"%I%\\$sub", "<dir>"}},
     {"[1] refused: FROM is not a plain file: %I%\\$sub -> %I%\\sub"},
     2,
     {{"%I%\\$sub", "<dir>"}, {"%I%\\sub", kAbsent}}},
    {"refused: keys missing or repeated, a section that is no move number",
     "[1]\r\nTO=%I%\\a.dll\r\n[2]\r\nFROM=%I%\\$a.dll\r\n"
     "[3]\r\nFROM=%I%\\$a.dll\r\nFROM=%I%\\$b.dll\r\nTO=%I%\\a.dll\r\n[x]\r\nFROM=%I%\\$a.dll\r\nTO=%I%\\a.dll\r\n",
     {{"%I%\\$a.dll", "staged"}},
     {"[1] refused: no FROM:  -> %I%\\a.dll", "[2] refused: no TO: %I%\\$a.dll -> ",
      "[3] refused: FROM given more than once: %I%\\$a.dll -> %I%\\a.dll",
      "[x] refused: section name is not a move number: %I%\\$a.dll -> %I%\\a.dll"},
     2,
     {{"%I%\\$a.dll", "staged"}, {"%I%\\a.dll", kAbsent}}},
};

TEST(TspendProgram, ListTable) {
  for (const ListCase& c : kListCases) {
    SCOPED_TRACE(c.name);
    Places places;
    for (const auto& file : c.before) places.Put(file.first, file.second);
    for (const auto& file : c.after) places.Forget(places.Expand(file.first));
    ASSERT_TRUE(WriteFileBytes(places.list(), places.Expand(c.list)));

    const TspendRun run = RunTspend({places.install()});
    std::vector<std::string> want_lines;
    for (const char* line : c.lines) want_lines.push_back(places.Expand(line));
    EXPECT_EQ(want_lines, run.lines);
    EXPECT_EQ(c.exit_code, run.exit_code);
    for (const auto& file : c.after) {
      const std::string path = places.Expand(file.first);
      if (file.second == kAbsent) {
        EXPECT_FALSE(FileExists(path)) << path;
      } else if (std::string(file.second) == "<dir>") {
        const DWORD attributes = GetFileAttributesA(path.c_str());
        EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) << path;
      } else {
        EXPECT_EQ(file.second, ReadFileBytes(path)) << path;
      }
    }
    // Every record was either done or refused: nothing is left to do.
    EXPECT_FALSE(FileExists(places.list()));
    EXPECT_FALSE(FileExists(places.list() + ".new"));

    const Tree tree = TreeOf(places.install());
    const TspendRun again = RunTspend({places.install()});
    EXPECT_EQ(std::vector<std::string>{"no pending moves"}, again.lines);
    EXPECT_EQ(0u, again.exit_code);
    EXPECT_EQ(tree, TreeOf(places.install())) << "a second run changed something";
  }
}

// Wine answers ERROR_ACCESS_DENIED for a held target and
// ERROR_SHARING_VIOLATION for a held staged file, as Windows does.
TEST(TspendProgram, AFileInUseKeepsItsRecordUntilItIsFree) {
  // The staged file is held with read sharing, so the test can still read it.
  const struct {
    const char* file;
    DWORD share;
  } holds[] = {{"%I%\\a.dll", 0}, {"%I%\\$a.dll", FILE_SHARE_READ}};
  for (const auto& hold : holds) {
    SCOPED_TRACE(std::string("held: ") + hold.file);
    Places places;
    const std::string kept = "[1]\r\nFROM=%I%\\$a.dll\r\nTO=%I%\\a.dll\r\n";
    const std::string list = "; pending moves\r\n" + kept + "[2]\r\nFROM=%I%\\$b.dll\r\nTO=%I%\\b.dll\r\n" +
                             "[3]\r\nFROM=%I%\\$c.dll\r\nTO=%I%\\d.dll\r\n";
    places.Put("%I%\\$a.dll", "new a");
    places.Put("%I%\\a.dll", "old a");
    places.Put("%I%\\$b.dll", "new b");
    places.Put("%I%\\$c.dll", "staged c");
    // A new list left behind by an interrupted rewrite is replaced, not kept.
    places.Put("%I%\\tspend.cfg.new", "[9]\r\nFROM=%I%\\$x\r\nTO=%I%\\x\r\n");
    ASSERT_TRUE(WriteFileBytes(places.list(), places.Expand(list)));
    {
      tess::ScopedFile held(CreateFileA(places.Expand(hold.file).c_str(), GENERIC_READ, hold.share, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
      ASSERT_TRUE(held.valid());
      const TspendRun run = RunTspend({places.install()});
      const std::vector<std::string> want = {
          places.Expand("[1] kept: in use: %I%\\$a.dll -> %I%\\a.dll"),
          places.Expand("[2] moved: %I%\\$b.dll -> %I%\\b.dll"),
          places.Expand("[3] refused: TO is not FROM's name without the \"$\": %I%\\$c.dll -> %I%\\d.dll")};
      EXPECT_EQ(want, run.lines);
      EXPECT_EQ(2u, run.exit_code) << "a refusal outranks a kept record";
      EXPECT_EQ("new a", ReadFileBytes(places.Expand("%I%\\$a.dll")));
      EXPECT_EQ("new b", ReadFileBytes(places.Expand("%I%\\b.dll")));
      EXPECT_EQ(places.Expand("; pending moves\r\n" + kept), ReadFileBytes(places.list()));
      EXPECT_FALSE(FileExists(places.list() + ".new"));

      // Still held: the record stays and the run says so with exit code 1.
      const TspendRun still = RunTspend({places.install()});
      EXPECT_EQ(std::vector<std::string>{want[0]}, still.lines);
      EXPECT_EQ(1u, still.exit_code);
      EXPECT_EQ(places.Expand("; pending moves\r\n" + kept), ReadFileBytes(places.list()));
    }
    EXPECT_EQ("old a", ReadFileBytes(places.Expand("%I%\\a.dll")));

    const TspendRun freed = RunTspend({places.install()});
    EXPECT_EQ(std::vector<std::string>{places.Expand("[1] moved: %I%\\$a.dll -> %I%\\a.dll")}, freed.lines);
    EXPECT_EQ(0u, freed.exit_code);
    EXPECT_EQ("new a", ReadFileBytes(places.Expand("%I%\\a.dll")));
    EXPECT_FALSE(FileExists(places.Expand("%I%\\$a.dll")));
    EXPECT_FALSE(FileExists(places.list()));
    EXPECT_EQ("staged c", ReadFileBytes(places.Expand("%I%\\$c.dll")));
  }
}

// A file that keeps its "$" name (a driver the system has loaded, say) is
// only looked at: a program holding it without sharing keeps nothing waiting.
TEST(TspendProgram, AFileThatKeepsItsNameIsInPlaceWhileAnotherProgramHoldsIt) {
  Places places;
  places.Put("%I%\\$usb.sys", "usb");
  ASSERT_TRUE(WriteFileBytes(places.list(), places.Expand("[1]\r\nFROM=%I%\\$usb.sys\r\nTO=%I%\\$usb.sys\r\n")));
  tess::ScopedFile held(CreateFileA(places.Expand("%I%\\$usb.sys").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(held.valid());
  const TspendRun run = RunTspend({places.install()});
  EXPECT_EQ(std::vector<std::string>{places.Expand("[1] already in place: %I%\\$usb.sys -> %I%\\$usb.sys")}, run.lines);
  EXPECT_EQ(0u, run.exit_code);
  EXPECT_FALSE(FileExists(places.list()));
}

// --stop-after N ends the process right after the N-th move, before its
// record leaves the list, as a crash at the worst moment would.
TEST(TspendProgram, ARunAfterACrashFinishesTheRestAndRepeatsNothing) {
  for (unsigned long stop_after : {1ul, 2ul}) {
    SCOPED_TRACE("stop after " + std::to_string(stop_after));
    Places places;
    const std::string list =
        "[1]\r\nFROM=%I%\\$a.dll\r\nTO=%I%\\a.dll\r\n[2]\r\nFROM=%I%\\$usb.sys\r\nTO=%I%\\$usb.sys\r\n"
        "[3]\r\nFROM=%I%\\$b.dll\r\nTO=%I%\\b.dll\r\n[4]\r\nFROM=%I%\\$c.dll\r\nTO=%I%\\c.dll\r\n";
    places.Put("%I%\\$a.dll", "new a");
    places.Put("%I%\\a.dll", "old a");
    places.Put("%I%\\$usb.sys", "usb");
    places.Put("%I%\\$b.dll", "new b");
    places.Put("%I%\\$c.dll", "new c");
    ASSERT_TRUE(WriteFileBytes(places.list(), places.Expand(list)));

    const TspendRun crashed = RunTspend({places.install(), "--stop-after", std::to_string(stop_after)});
    EXPECT_EQ(kStoppedForTest, crashed.exit_code);
    // Records before the last move left the list; the last one's did not.
    std::vector<std::string> want_before = {places.Expand("[1] moved: %I%\\$a.dll -> %I%\\a.dll"),
                                            places.Expand("[2] already in place: %I%\\$usb.sys -> %I%\\$usb.sys")};
    if (stop_after == 1) want_before.clear();
    EXPECT_EQ(want_before, crashed.lines);
    EXPECT_EQ("new a", ReadFileBytes(places.Expand("%I%\\a.dll")));
    EXPECT_EQ(stop_after == 2 ? "new b" : "", ReadFileBytes(places.Expand("%I%\\b.dll")));
    EXPECT_TRUE(FileExists(places.Expand("%I%\\$c.dll")));
    const std::string left = stop_after == 1 ? list : list.substr(list.find("[3]"));
    EXPECT_EQ(places.Expand(left), ReadFileBytes(places.list()));

    const TspendRun finish = RunTspend({places.install()});
    std::vector<std::string> want;
    if (stop_after == 1) {
      want = {places.Expand("[1] dropped: nothing staged: %I%\\$a.dll -> %I%\\a.dll"),
              places.Expand("[2] already in place: %I%\\$usb.sys -> %I%\\$usb.sys"),
              places.Expand("[3] moved: %I%\\$b.dll -> %I%\\b.dll")};
    } else {
      want = {places.Expand("[3] dropped: nothing staged: %I%\\$b.dll -> %I%\\b.dll")};
    }
    want.push_back(places.Expand("[4] moved: %I%\\$c.dll -> %I%\\c.dll"));
    EXPECT_EQ(want, finish.lines);
    EXPECT_EQ(0u, finish.exit_code);
    EXPECT_FALSE(FileExists(places.list()));
    const Tree want_tree = {{"a.dll", "new a"}, {"$usb.sys", "usb"}, {"b.dll", "new b"}, {"c.dll", "new c"}};
    EXPECT_EQ(want_tree, TreeOf(places.install()));

    const TspendRun again = RunTspend({places.install()});
    EXPECT_EQ(std::vector<std::string>{"no pending moves"}, again.lines);
    EXPECT_EQ(0u, again.exit_code);
    EXPECT_EQ(want_tree, TreeOf(places.install()));
  }
}

TEST(TspendProgram, WithoutAnArgumentTheListBesideTheProgramIsCarriedOut) {
  Places places;
  const std::string program = places.install() + "\\Tspend.exe";
  ASSERT_TRUE(CopyFileA(TspendExe().c_str(), program.c_str(), FALSE));
  places.Put("%I%\\$a.dll", "new a");
  ASSERT_TRUE(WriteFileBytes(places.list(), places.Expand("[1]\r\nFROM=%I%\\$a.dll\r\nTO=%I%\\a.dll\r\n")));
  const TspendRun run = RunTspend({}, program);
  EXPECT_EQ(std::vector<std::string>{places.Expand("[1] moved: %I%\\$a.dll -> %I%\\a.dll")}, run.lines);
  EXPECT_EQ(0u, run.exit_code);
  EXPECT_EQ("new a", ReadFileBytes(places.Expand("%I%\\a.dll")));
  EXPECT_FALSE(FileExists(places.list()));
}

TEST(TspendProgram, UsageAndAListThatCannotBeRead) {
  Places places;
  places.Put("%I%\\folder", "<dir>");
  places.Put("%I%\\folder\\tspend.cfg", "<dir>");
  places.Put("%I%\\empty", "<dir>");
  const struct {
    std::vector<std::string> args;
    DWORD exit_code;
    const char* first_line;
  } cases[] = {
      {{"--help"}, 0, "Usage: Tspend.exe [INSTALL_DIR]"},
      {{"--bogus"}, 3, "Tspend: unknown option --bogus (Tspend.exe --help tells the usage)"},
      {{"%I%", "%I%"}, 3, "Tspend: more than one install directory (Tspend.exe --help tells the usage)"},
      {{"%I%", "--stop-after", "0"}, 3,
       "Tspend: --stop-after needs a count from 1 (Tspend.exe --help tells the usage)"},
      {{"%I%\\empty"}, 0, "no pending moves"},
      {{"%I%\\missing"}, 3, "Tspend: cannot open %I%\\missing\\tspend.cfg (error 3)"},
      {{"%I%\\folder"}, 3, "Tspend: cannot open %I%\\folder\\tspend.cfg (error 5)"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args;
    for (const std::string& arg : c.args) args.push_back(places.Expand(arg));
    SCOPED_TRACE("args " + (args.empty() ? std::string() : args[0]) + (args.size() > 1 ? " ..." : ""));
    const TspendRun run = RunTspend(args);
    EXPECT_EQ(c.exit_code, run.exit_code);
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(places.Expand(c.first_line), run.lines[0]);
  }
}


// A symbolic link at `link` to the file `target`. Wine 8 creates none from
// the Windows side (CreateSymbolicLinkA does nothing there), so under Wine
// the link is made as the Unix symbolic link the prefix's drive holds, which
// Wine follows like the link of another user would be followed on Windows.
bool MakeSymbolicLink(const std::string& link, const std::string& target) {
  if (!tess_test::RunningOnWine())
    return CreateSymbolicLinkA(link.c_str(), target.c_str(), 0x2 /* allow unprivileged create */) != 0;
  using UnixName = char*(CDECL*)(LPCWSTR);
  using Spawn = LONG(CDECL*)(char* const*, int);
  const auto unix_name = reinterpret_cast<UnixName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  const auto spawn = reinterpret_cast<Spawn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "__wine_unix_spawnvp")));
  if (!unix_name || !spawn) return false;
  const auto unix_path = [&](const std::string& path) {
    // The folder exists; the last part may not yet.
    const std::size_t slash = path.rfind('\\');
    const std::string folder = path.substr(0, slash);
    const std::wstring wide(folder.begin(), folder.end());
    char* name = unix_name(wide.c_str());
    if (!name) return std::string();
    std::string result = std::string(name) + "/" + path.substr(slash + 1);
    HeapFree(GetProcessHeap(), 0, name);
    return result;
  };
  std::string unix_target = unix_path(target);
  std::string unix_link = unix_path(link);
  if (unix_target.empty() || unix_link.empty()) return false;
  char ln[] = "/bin/ln";
  char s[] = "-s";
  char* const argv[] = {ln, s, &unix_target[0], &unix_link[0], nullptr};
  return spawn(argv, 1) == 0 && GetFileAttributesA(link.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ShortName(const std::string& path) {
  char buffer[MAX_PATH + 1] = {};
  const DWORD n = GetShortPathNameA(path.c_str(), buffer, sizeof(buffer));
  if (n == 0 || n >= sizeof(buffer)) return std::string();
  const std::string short_path = buffer;
  return short_path.substr(short_path.rfind('\\') + 1);
}

// Records whose FROM is not the plain file its path names, or whose TO is
// another name of a file than the one the rules compared. %A% is the short
// name of %I%\averylongname.dll, when a case makes that file.
struct OtherNameCase {
  const char* name;
  Files before;
  std::vector<std::pair<const char*, const char*>> symbolic_links;  // link, target
  std::vector<std::pair<const char*, const char*>> hard_links;      // new name, existing file
  const char* staged_under_short_name;  // bytes of %I%\$%A%, or nullptr
  const char* list;
  const char* line;       // as Windows reports it
  const char* wine_line;  // nullptr: the same under Wine
  DWORD exit_code;
  Files after;
};

const OtherNameCase kOtherNameCases[] = {
    // Wine 8 opens the link's target even when asked for the link itself and
    // shows no reparse point on the handle; the final path shows the target.
    {"FROM is a symbolic link to a file outside the install directory",
     {{"%O%\\victim.dll", "victim"}},
     {{"%I%\\$a.dll", "%O%\\victim.dll"}},
     {},
     nullptr,
     "[1]\r\nFROM=%I%\\$a.dll\r\nTO=%I%\\a.dll\r\n",
     "[1] refused: FROM is a link or junction: %I%\\$a.dll -> %I%\\a.dll",
     "[1] refused: FROM leads to another file (%O%\\victim.dll): %I%\\$a.dll -> %I%\\a.dll",
     2,
     {{"%O%\\victim.dll", "victim"}, {"%I%\\a.dll", kAbsent}}},
    {"FROM is a symbolic link to a file of the install directory",
     {{"%I%\\protected.dll", "kept"}},
     {{"%I%\\$a.dll", "%I%\\protected.dll"}},
     {},
     nullptr,
     "[1]\r\nFROM=%I%\\$a.dll\r\nTO=%I%\\a.dll\r\n",
     "[1] refused: FROM is a link or junction: %I%\\$a.dll -> %I%\\a.dll",
     "[1] refused: FROM leads to another file (%I%\\protected.dll): %I%\\$a.dll -> %I%\\a.dll",
     2,
     {{"%I%\\protected.dll", "kept"}, {"%I%\\a.dll", kAbsent}}},
    {"a file that keeps its \"$\" name is a symbolic link: refused, not already in place",
     {{"%O%\\victim.sys", "victim"}},
     {{"%I%\\$usb.sys", "%O%\\victim.sys"}},
     {},
     nullptr,
     "[1]\r\nFROM=%I%\\$usb.sys\r\nTO=%I%\\$usb.sys\r\n",
     "[1] refused: FROM is a link or junction: %I%\\$usb.sys -> %I%\\$usb.sys",
     "[1] refused: FROM leads to another file (%O%\\victim.sys): %I%\\$usb.sys -> %I%\\$usb.sys",
     2,
     {{"%O%\\victim.sys", "victim"}}},
    {"FROM is a second name (hard link) of a file elsewhere",
     {{"%O%\\victim.dll", "victim"}},
     {},
     {{"%I%\\$a.dll", "%O%\\victim.dll"}},
     nullptr,
     "[1]\r\nFROM=%I%\\$a.dll\r\nTO=%I%\\a.dll\r\n",
     "[1] refused: FROM has a second name (a hard link): %I%\\$a.dll -> %I%\\a.dll",
     nullptr,
     2,
     {{"%O%\\victim.dll", "victim"}, {"%I%\\$a.dll", "victim"}, {"%I%\\a.dll", kAbsent}}},
    {"TO is the short name of another file: the rules saw a name the file does not have",
     {{"%I%\\averylongname.dll", "installed"}},
     {},
     {},
     "staged",
     "[1]\r\nFROM=%I%\\$%A%\r\nTO=%I%\\%A%\r\n",
     "[1] refused: TO leads to another file (%I%\\averylongname.dll): %I%\\$%A% -> %I%\\%A%",
     nullptr,
     2,
     {{"%I%\\averylongname.dll", "installed"}, {"%I%\\$%A%", "staged"}}},
    {"honest records still move: a long name, and a link elsewhere in the folder is left alone",
     {{"%I%\\averylongname.dll", "old"}, {"%I%\\$averylongname.dll", "new"}, {"%O%\\victim.dll", "victim"},
      {"%I%\\$b.dll", "new b"}},
     {{"%I%\\unrelated.dll", "%O%\\victim.dll"}},
     {},
     nullptr,
     "[1]\r\nFROM=%I%\\$averylongname.dll\r\nTO=%I%\\averylongname.dll\r\n"
     "[2]\r\nFROM=%IU%\\$b.dll\r\nTO=%IU%\\b.dll\r\n",
     "[1] moved: %I%\\$averylongname.dll -> %I%\\averylongname.dll\n[2] moved: %IU%\\$b.dll -> %IU%\\b.dll",
     nullptr,
     0,
     {{"%I%\\averylongname.dll", "new"}, {"%I%\\$averylongname.dll", kAbsent}, {"%I%\\b.dll", "new b"},
      {"%O%\\victim.dll", "victim"}}},
};

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t begin = 0; begin <= text.size();) {
    const std::size_t end = text.find('\n', begin);
    lines.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
    if (end == std::string::npos) break;
    begin = end + 1;
  }
  return lines;
}

TEST(TspendProgram, LinksHardLinksAndShortNamesAreRefused) {
  for (const OtherNameCase& c : kOtherNameCases) {
    SCOPED_TRACE(c.name);
    Places places;
    for (const auto& file : c.before) places.Put(file.first, file.second);
    for (const auto& link : c.symbolic_links)
      ASSERT_TRUE(MakeSymbolicLink(places.Expand(link.first), places.Expand(link.second))) << link.first;
    for (const auto& link : c.hard_links)
      ASSERT_TRUE(CreateHardLinkA(places.Expand(link.first).c_str(), places.Expand(link.second).c_str(), nullptr))
          << link.first;
    if (c.staged_under_short_name) {
      const std::string alias = ShortName(places.Expand("%I%\\averylongname.dll"));
      ASSERT_FALSE(alias.empty());
      ASSERT_NE("averylongname.dll", alias) << "the file system gives no short names";
      places.AddToken("%A%", alias);
      places.Put("%I%\\$%A%", c.staged_under_short_name);
    }
    ASSERT_TRUE(WriteFileBytes(places.list(), places.Expand(c.list)));

    const TspendRun run = RunTspend({places.install()});
    const char* line = tess_test::RunningOnWine() && c.wine_line ? c.wine_line : c.line;
    EXPECT_EQ(SplitLines(places.Expand(line)), run.lines);
    EXPECT_EQ(c.exit_code, run.exit_code);
    for (const auto& file : c.after) {
      const std::string path = places.Expand(file.first);
      if (file.second == kAbsent) {
        EXPECT_FALSE(FileExists(path)) << path;
      } else {
        EXPECT_EQ(file.second, ReadFileBytes(path)) << path;
      }
    }
    EXPECT_FALSE(FileExists(places.list()));
  }
}

// --hold-before-move holds the run after the record's checks and before its
// move: whatever another program then tries on the folder, the file that
// was checked is the one that moves, and to the place that was checked.
TEST(TspendProgram, NothingCanBeSwappedInBetweenTheChecksAndTheMove) {
  const struct {
    const char* name;
    const char* rename_from;  // MoveFileExA(rename_from, rename_to, MOVEFILE_REPLACE_EXISTING)
    const char* rename_to;
    bool link_in_its_place;   // then a link to the victim at rename_from
  } attempts[] = {
      {"FROM renamed away and a link to another file put in its place", "%I%\\$a.dll", "%I%\\away.dll", true},
      {"another file moved over FROM", "%I%\\other.dll", "%I%\\$a.dll", false},
      {"the install directory renamed away", "%I%", "%O%\\install", false},
      {"FROM deleted", "%I%\\$a.dll", nullptr, false},
  };
  for (const auto& attempt : attempts) {
    SCOPED_TRACE(attempt.name);
    Places places;
    places.Put("%I%\\$a.dll", "new a");
    places.Put("%I%\\a.dll", "old a");
    places.Put("%I%\\other.dll", "other");
    places.Put("%O%\\victim.dll", "victim");
    ASSERT_TRUE(WriteFileBytes(places.list(), places.Expand("[1]\r\nFROM=%I%\\$a.dll\r\nTO=%I%\\a.dll\r\n")));

    const std::string hold = "tspend-hold-" + std::to_string(GetCurrentProcessId());
    tess::ScopedHandle held(CreateEventA(nullptr, TRUE, FALSE, (hold + ".held").c_str()));
    tess::ScopedHandle go(CreateEventA(nullptr, TRUE, FALSE, (hold + ".go").c_str()));
    ASSERT_TRUE(held && go);
    tess_test::ProcessOptions options;
    options.capture_output = true;
    tess_test::ChildProcess tspend;
    ASSERT_TRUE(tspend.Start(TspendExe(), {places.install(), "--hold-before-move", hold}, options)) << tspend.error();
    const HANDLE either[] = {held.get(), tspend.handle()};
    ASSERT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, either, FALSE, 30000)) << tspend.output();

    const std::string from = places.Expand(attempt.rename_from);
    const BOOL done = attempt.rename_to
                          ? MoveFileExA(from.c_str(), places.Expand(attempt.rename_to).c_str(),
                                        MOVEFILE_REPLACE_EXISTING)
                          : DeleteFileA(from.c_str());
    const DWORD code = GetLastError();
    EXPECT_FALSE(done) << "the swap went through";
    if (!done) {
      EXPECT_TRUE(code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED) << "error " << code;
    } else if (attempt.link_in_its_place) {
      EXPECT_TRUE(MakeSymbolicLink(from, places.Expand("%O%\\victim.dll")));
    }

    SetEvent(go.get());
    ASSERT_TRUE(tspend.Wait(30000));
    tess_test::RunResult result;
    result.output = tspend.output();
    EXPECT_EQ(std::vector<std::string>{places.Expand("[1] moved: %I%\\$a.dll -> %I%\\a.dll")}, result.OutputLines());
    EXPECT_EQ(0u, tspend.exit_code());
    EXPECT_EQ("new a", ReadFileBytes(places.Expand("%I%\\a.dll")));
    EXPECT_FALSE(FileExists(places.Expand("%I%\\$a.dll")));
    EXPECT_EQ("other", ReadFileBytes(places.Expand("%I%\\other.dll")));
    EXPECT_EQ("victim", ReadFileBytes(places.Expand("%O%\\victim.dll")));
    EXPECT_FALSE(FileExists(places.list()));
  }
}

}  // namespace
