// The publisher's description: every fault a client would skip or refuse is
// refused with its line and message, and a sound row passes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "publish_checks.h"
#include "publish_description.h"

namespace {

using nqpack::DescriptionError;

// The messages for a description text, as nqpack prints them.
std::vector<std::string> Refusals(const std::string& text, uint64_t size) {
  // Parses the text, then checks it with every [FILE] and [ENGINE] row given the same size, and
  // formats each error as nqpack prints it for a file named publish.cfg.
  std::vector<DescriptionError> errors;
  const nqpack::Description d = nqpack::ParseDescription(text, &errors);
  // One size per row: 100 in most cases, so only the case given 2147483648 reaches the size limit.
  const std::vector<uint64_t> fileSizes(d.files.size(), size), engineSizes(d.engineFiles.size(), size);
  nqpack::CheckDescription(d, fileSizes, engineSizes, &errors);
  std::vector<std::string> messages;
  for (const DescriptionError& e : errors) messages.push_back(nqpack::FormatDescriptionError("publish.cfg", e));
  return messages;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(PublishDescription, EachFaultIsRefusedWithItsLineAndWhy) {
  const std::string head = "[PUBLISH]\nEngineVersion = 1.0\n";  // lines 1-2
  // With size 100, the manifest line in the form ComposeManifestLine writes
  // ("a.ui=a.exe,CRC,1,VALUE,0,0,100") takes 5 + 6 + 9 + 2 + 601 + 2 + 2 + 3 = 630 characters, the
  // count the expected message gives.
  const std::string longValue(600, 'v');
  // Each case holds a label, a description text, the exact messages expected (none for a sound
  // text) and the size given to its rows. Fields are matched exactly: "01" fails where "1" passes,
  // "10" is not a one-digit category, and "language" fails where "Language" passes.
  // "twenty-characters.ui" has 20 characters, one over 19, and 2147483648 is one past 2147483647.
  const struct {
    const char* what;
    std::string text;
    std::vector<std::string> want;
    uint64_t size;
  } cases[] = {
      {"a sound file row and engine row",
       head + "[FILE]\na.exe | a.ui | 1 | 0 | -\n[ENGINE]\nTsfetchV.dll | TsfetchV.ui | ENGINE/x64\n", {}, 100},
      {"a column missing", head + "[FILE]\na.exe | a.ui | 1 | 0\n",
       {"publish.cfg:4: needs 5 columns separated by \"|\": target name | package | destination type | category | "
        "selection value (found 4)"}, 100},
      {"an empty field", head + "[FILE]\na.exe |  | 1 | 0 | -\n", {"publish.cfg:4: empty package"}, 100},
      {"a comma inside a field", head + "[FILE]\na.exe | a,b.ui | 1 | 0 | -\n",
       {"publish.cfg:4: a.exe: package \"a,b.ui\" holds a \",\", the line's field separator"}, 100},
      {"an equals sign inside a field", head + "[FILE]\na.exe | a.ui | 1 | 0 | x=y\n",
       {"publish.cfg:4: a.exe: selection value \"x=y\" holds a \"=\", the line's key separator"}, 100},
      {"a part over 19 characters", head + "[FILE]\na.exe | twenty-characters.ui | 1 | 0 | -\n",
       {"publish.cfg:4: a.exe: package \"twenty-characters.ui\" is longer than 19 characters"}, 100},
      {"a line over 511 characters", head + "[FILE]\na.exe | a.ui | 1 | 0 | " + longValue + "\n",
       {"publish.cfg:4: a.exe: the line would be 630 characters; clients read at most 511"}, 100},
      {"a character outside ASCII", head + "[FILE]\n\xC3\xA9t\xC3\xA9.txt | e.ui | 1 | 0 | -\n",
       {"publish.cfg:4: \xC3\xA9t\xC3\xA9.txt: target name \"\xC3\xA9t\xC3\xA9.txt\" holds a character outside "
        "printable ASCII"}, 100},
      {"a target that climbs out", head + "[FILE]\n..\\evil.exe | e.ui | 1 | 0 | -\n",
       {"publish.cfg:4: ..\\evil.exe: target name \"..\\evil.exe\" is not a plain file name"}, 100},
      {"a device name", head + "[FILE]\nnul.txt | nul.ui | 1 | 0 | -\n",
       {"publish.cfg:4: nul.txt: target name \"nul.txt\" is not a plain file name"}, 100},
      {"a trailing dot", head + "[FILE]\na.exe | a.ui. | 1 | 0 | -\n",
       {"publish.cfg:4: a.exe: package \"a.ui.\" is not a plain file name"}, 100},
      {"a package a URL would cut", head + "[FILE]\na.exe | a#b.ui | 1 | 0 | -\n",
       {"publish.cfg:4: a.exe: package \"a#b.ui\" holds a character that a URL path does not keep"}, 100},
      {"a package read as an INI comment", head + "[FILE]\na.exe | ;a.ui | 1 | 0 | -\n",
       {"publish.cfg:4: a.exe: package \";a.ui\" begins like an INI comment or section"}, 100},
      {"destination type 3", head + "[FILE]\na.exe | a.ui | 3 | 0 | -\n",
       {"publish.cfg:4: a.exe: destination type \"3\" is none of \"1\" (install directory), \"2\" (Windows "
        "directory), \"4\" (system directory)"}, 100},
      {"destination type 01", head + "[FILE]\na.exe | a.ui | 01 | 0 | -\n",
       {"publish.cfg:4: a.exe: destination type \"01\" is none of \"1\" (install directory), \"2\" (Windows "
        "directory), \"4\" (system directory)"}, 100},
      {"a category in the wrong case", head + "[FILE]\na.txt | a.ui | 1 | language | English\n",
       {"publish.cfg:4: a.txt: category \"language\" is never selected (a digit 0 to 9, or Language, Bulletin, "
        "DefaultAllow, PolicyIP, PolicyPort, MSSECURITY, USB, spelled exactly)"}, 100},
      {"a two-digit category", head + "[FILE]\na.txt | a.ui | 1 | 10 | -\n",
       {"publish.cfg:4: a.txt: category \"10\" is never selected (a digit 0 to 9, or Language, Bulletin, "
        "DefaultAllow, PolicyIP, PolicyPort, MSSECURITY, USB, spelled exactly)"}, 100},
      {"Language outside the install directory", head + "[FILE]\nen.txt | en.ui | 2 | Language | English\n",
       {"publish.cfg:4: en.txt: category \"Language\" is installed as \"tsmsg.txt\" in the install directory: "
        "destination type must be \"1\", not \"2\""}, 100},
      {"Bulletin outside the system directory", head + "[FILE]\nb.ini | b.ui | 1 | Bulletin | English\n",
       {"publish.cfg:4: b.ini: category \"Bulletin\" is installed as \"tsadvis.ini\" in the system directory: "
        "destination type must be \"4\", not \"1\""}, 100},
      {"PolicyPort outside the install directory", head + "[FILE]\np.lst | p.ui | 4 | PolicyPort | 80\n",
       {"publish.cfg:4: p.lst: category \"PolicyPort\" is installed as \"tsgates.lst\" in the install directory: "
        "destination type must be \"1\", not \"4\""}, 100},
      {"a file clients cannot count", head + "[FILE]\nbig.bin | big.ui | 1 | 0 | -\n",
       {"publish.cfg:4: big.bin: the file has 2147483648 bytes; clients count sizes up to 2147483647"},
       2147483648u},
      {"an engine line missing a field", head + "[ENGINE]\ne.dll | e.ui\n",
       {"publish.cfg:4: needs 3 columns separated by \"|\": target name | package | server folder (found 2)"},
       100},
      {"an engine line with an empty field", head + "[ENGINE]\ne.dll | | ENGINE\n", {"publish.cfg:4: empty package"},
       100},
      {"a server folder that climbs out", head + "[ENGINE]\ne.dll | e.ui | ../x\n",
       {"publish.cfg:4: e.dll: server folder \"../x\" has the segment \"..\"; segments are plain names, never "
        "empty, \".\" or \"..\""}, 100},
      {"a server folder with a dot segment", head + "[ENGINE]\ne.dll | e.ui | a/./b\n",
       {"publish.cfg:4: e.dll: server folder \"a/./b\" has the segment \".\"; segments are plain names, never "
        "empty, \".\" or \"..\""}, 100},
      {"an absolute server folder", head + "[ENGINE]\ne.dll | e.ui | /srv\n",
       {"publish.cfg:4: e.dll: server folder \"/srv\" has the segment \"\"; segments are plain names, never empty, "
        "\".\" or \"..\""}, 100},
      {"a server folder with a backslash", head + "[ENGINE]\ne.dll | e.ui | a\\b\n",
       {"publish.cfg:4: e.dll: server folder \"a\\b\" has the segment \"a\\b\"; segments are plain names, never "
        "empty, \".\" or \"..\""}, 100},
      {"an engine package name with a comma", head + "[ENGINE]\ne.dll | e,1.ui | ENGINE\n",
       {"publish.cfg:4: e.dll: package \"e,1.ui\" holds a \",\", the line's field separator"}, 100},
      {"no engine version", "[FILE]\na.exe | a.ui | 1 | 0 | -\n",
       {"publish.cfg: [PUBLISH] EngineVersion is missing"}, 100},
      {"an engine version with a control character", "[PUBLISH]\nEngineVersion = 1\t2\n",
       {"publish.cfg:2: EngineVersion must be printable ASCII of at most 259 characters"}, 100},
      {"an engine version given twice", head + "EngineVersion = 2.0\n",
       {"publish.cfg:3: EngineVersion given twice (first on line 2)"}, 100},
      {"an unknown key", head + "Version = 2.0\n",
       {"publish.cfg:3: unknown key \"Version\" (known: EngineVersion, ProductConfig)"}, 100},
      {"an unknown section", head + "[FILES]\na.exe | a.ui | 1 | 0 | -\n",
       {"publish.cfg:3: unknown section [FILES] (known: [PUBLISH], [FILE], [ENGINE])"}, 100},
      {"a line outside every section", "a.exe | a.ui | 1 | 0 | -\n" + head,
       {"publish.cfg:1: line outside a section"}, 100},
      {"a product configuration in a folder", head + "ProductConfig = x/tsprod.ui\n",
       {"publish.cfg:3: ProductConfig \"x/tsprod.ui\" is not a plain file name"}, 100},
      {"a product configuration named like the manifest", head + "ProductConfig = TSMAN.ui\n",
       {"publish.cfg:3: ProductConfig \"TSMAN.ui\" meets a file of the clients' work folder"}, 100},
      {"two targets that differ in case only", head + "[FILE]\nA.exe | a1.ui | 1 | 0 | -\na.EXE | a2.ui | 1 | 1 | -\n",
       {"publish.cfg:5: a.EXE: target name: \"a.EXE\" meets \"A.exe\" of line 4 in the clients' work folder"},
       100},
      {"a package named like another row's target",
       head + "[FILE]\na.exe | a.ui | 1 | 0 | -\nb.exe | a.exe | 1 | 0 | -\n",
       {"publish.cfg:5: b.exe: package: \"a.exe\" meets \"a.exe\" of line 4 in the clients' work folder"}, 100},
      {"a target named like the manifest", head + "[FILE]\ntsman.cfg | t.ui | 1 | 0 | -\n",
       {"publish.cfg:4: tsman.cfg: target name: \"tsman.cfg\" meets \"tsman.cfg\" of a name the publisher writes "
        "itself in the clients' work folder"}, 100},
      {"an engine target that is also a product file",
       head + "[FILE]\nx.dll | x.ui | 1 | 0 | -\n[ENGINE]\nx.dll | xe.ui | ENGINE\n",
       {"publish.cfg:6: x.dll: target name: \"x.dll\" meets \"x.dll\" of line 4 in the clients' work folder"}, 100},
      {"an engine package on a product package's path",
       head + "[FILE]\na.exe | a.ui | 1 | 0 | -\n[ENGINE]\ne.dll | A.UI | PACK\n",
       {"publish.cfg:6: e.dll: package: \"PACK/A.UI\" meets \"PACK/a.ui\" of line 4 in the server tree"}, 100},
      {"an engine folder where a file lies", head + "[ENGINE]\ne.dll | e.ui | engine.ui\n",
       {"publish.cfg:4: e.dll: server folder: \"engine.ui\" meets \"engine.ui\" of a name the publisher writes "
        "itself in the server tree"}, 100},
      {"every faulty row is reported", head + "[FILE]\na.exe | a.ui | 7 | 0 | -\nb.exe | b.ui | 1 | x | -\n",
       {"publish.cfg:4: a.exe: destination type \"7\" is none of \"1\" (install directory), \"2\" (Windows "
        "directory), \"4\" (system directory)",
        "publish.cfg:5: b.exe: category \"x\" is never selected (a digit 0 to 9, or Language, Bulletin, "
        "DefaultAllow, PolicyIP, PolicyPort, MSSECURITY, USB, spelled exactly)"}, 100},
  };
  // Joining the messages into one text makes a failure show the whole list, and also checks their
  // order and count; the last case shows that checking goes on after the first faulty row.
  for (const auto& c : cases) {
    EXPECT_EQ(Joined(Refusals(c.text, c.size)), Joined(c.want)) << "case: " << c.what;
  }
}

TEST(PublishDescription, ColumnsAndSettingsAreRead) {
  std::vector<DescriptionError> errors;
  const nqpack::Description d = nqpack::ParseDescription(
      "# comment\r\n[PUBLISH]\r\n  EngineVersion =  3.1.0.7 \r\n; another\r\nProductConfig=prod.ui\r\n\r\n"
      "[FILE]\r\n\tlang en.txt |lang_en.ui|1|Language| English \r\n[ENGINE]\r\nTsfetchV.dll|TsfetchV.ui|ENGINE/x64",
      &errors);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(d.engineVersion, "3.1.0.7");
  EXPECT_EQ(d.productConfig, "prod.ui");
  ASSERT_EQ(d.files.size(), 1u);
  EXPECT_EQ(d.files[0].line, 8);
  EXPECT_EQ(nqpack::ComposeManifestLine(d.files[0], "0A1B2C3D", 1234),
            "lang_en.ui=lang en.txt,0A1B2C3D,1,English,Language,0,1234");
  ASSERT_EQ(d.engineFiles.size(), 1u);
  EXPECT_EQ(nqpack::ComposeEngineLine(d.engineFiles[0], "0A1B2C3D", 99),
            "TsfetchV.ui=TsfetchV.dll,0A1B2C3D,0,ENGINE/x64,0,99");
  // With no ProductConfig given, the product configuration is named tsprod.ui; `errors` is reused
  // here while still empty.
  EXPECT_EQ(nqpack::ParseDescription("[PUBLISH]\nEngineVersion=1\n", &errors).productConfig, "tsprod.ui");
}

}  // namespace

namespace {

// Clients with the old buffer of 32,767 characters: each line takes its length
// and a zero, and one zero ends the list.
TEST(PublishSectionLimit, WarnsOnlyPastTheOldBufferAndCountsTheWholeLinesSeen) {
  // Builds `count` lines of `length` copies of 'a'.
  const auto lines = [](size_t count, size_t length) {
    return std::vector<std::string>(count, std::string(length, 'a'));
  };
  std::vector<std::string> exact = lines(327, 99);  // 327 * 100 + 1 = 32701
  exact.push_back(std::string(65, 'b'));  // + 66 = 32767: fits exactly
  std::vector<std::string> over = exact;
  over.back() += "b";  // 32768
  const struct {
    const char* what;
    std::vector<std::string> lines;
    size_t seen;
    const char* warning;
  } cases[] = {
      {"no lines", {}, 0, ""},
      {"exactly 32,767 characters", exact, 328, ""},
      {"one character more", over, 327,
       "CONFIG/tsprod.ui: the [ENGINE] section is 32768 characters long; clients that keep the old "
       "32,767-character limit see only its first 327 of 328 lines"},
      {"1,000 lines of 70", lines(1000, 70), 461,
       "CONFIG/tsprod.ui: the [ENGINE] section is 71001 characters long; clients that keep the old "
       "32,767-character limit see only its first 461 of 1000 lines"},
  };
  // `seen` counts the whole lines that fit in 32,767 characters, a warning appears only when the
  // full section does not fit, and no lines gives neither. For 1000 lines of 70, the whole section
  // takes 1000 * 71 + 1 = 71001 characters, and 461 * 71 + 1 = 32732 still fits while 462 lines
  // would need 32803.
  for (const auto& c : cases) {
    EXPECT_EQ(nqpack::LinesWithinOldSectionLimit(c.lines), c.seen) << c.what;
    EXPECT_EQ(nqpack::OldSectionLimitWarning("CONFIG/tsprod.ui", "ENGINE", c.lines), c.warning) << c.what;
  }
}

}  // namespace
