// The selection rule: which manifest lines an installation needs, by digit
// class against the feature flags, by language, by policy value and by type.
#include <gtest/gtest.h>

#include "file_selection.h"

namespace {

// System language identifiers handed to IsLineSelected; each table pairs them with the Language or
// Bulletin value they should select, and kFrench serves as a language with no name of its own,
// which reads as English.
constexpr unsigned kEnglish = 0x0409, kKorean = 0x0412, kSpanish = 0x0C0A, kPortuguese = 0x0416,
                   kFrench = 0x040C, kGerman = 0x0407;

// g_proxy is the answer Proxy gives and g_proxyAsked counts its calls, so a test can check both
// the selection result and whether IsLineSelected consulted the callback at all; both live at
// namespace scope so Proxy reaches them without captures.
bool g_proxy = false;
int g_proxyAsked = 0;
// The count rises before the answer is returned, so a count of zero proves the callback was never
// invoked.
bool Proxy() {
  ++g_proxyAsked;
  return g_proxy;
}

// Builds a well-formed manifest line in which only category, value and target vary; the other
// fields are fixed so that selection depends on these three alone, and the defaults "-" and
// "f.dll" leave value and target out of play unless a test sets them.
ManifestLine Line(const char* category, const char* value = "-", const char* target = "f.dll") {
  ManifestLine line;
  line.packageName = "f.ui";
  line.targetName = target;
  line.expectedCrc = "00000000";
  line.destType = "1";
  line.value = value;
  line.category = category;
  line.size = "1";
  return line;
}

// Each of the letters K, R, B, P, S, M found in the text sets its flag to 1. NoFeature is 1 only
// when none of B, R, P, S is set, so keyboard and mouse do not clear it: Flags("KM") gives
// NoFeature 1, Flags("B") gives 0.
SessionSettings Flags(const char* on) {
  SessionSettings s;
  const std::string set = on;
  const auto flag = [&set](char c) { return set.find(c) != std::string::npos ? 1 : 0; };
  s.m_bKeyboard = flag('K');
  s.m_bProcess = flag('R');
  s.m_bBOIP = flag('B');
  s.m_bPatch = flag('P');
  s.m_bService = flag('S');
  s.m_bMouse = flag('M');
  s.m_bNoFeature = !s.m_bBOIP && !s.m_bProcess && !s.m_bPatch && !s.m_bService ? 1 : 0;
  return s;
}

// Category "0" is always taken and "1" whenever any of B, R, P, S is on; 2 follows K, 3 R, 4 B, 5
// P, 6 and 7 S, 8 M, and 9 either K or M. Any other text, "10", empty or a word included, is never
// taken, even with every flag on.
TEST(FileSelection, DigitClassesFollowTheFeatureFlags) {
  // Flags: K keyboard, R process, B BOIP, P patch, S service, M mouse.
  const struct {
    const char* category;
    const char* flags;
    bool want;
  } cases[] = {
      {"0", "", true},    {"1", "", false},   {"1", "KM", false},  // keyboard and mouse do not count
      {"1", "B", true},   {"1", "R", true},   {"1", "P", true},    {"1", "S", true},
      {"2", "K", true},   {"2", "M", false},  {"3", "R", true},    {"3", "", false},
      {"4", "B", true},   {"5", "P", true},   {"6", "S", true},    {"7", "S", true},
      {"7", "P", false},  {"8", "M", true},   {"8", "K", false},   {"9", "M", true},
      {"9", "K", true},   {"9", "", false},   {"10", "KRBPSM", false}, {"x", "KRBPSM", false},
      {"", "KRBPSM", false}, {"usb", "KRBPSM", false},  // names are exact
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("category ") + c.category + ", flags " + c.flags);
    // Language, purpose and proxy stay fixed so only category and flags change from row to row; no
    // row here is an MSSECURITY line, so Proxy is never consulted.
    EXPECT_EQ(c.want, IsLineSelected(Line(c.category), Flags(c.flags), kEnglish, Proxy, SelectionPurpose::kUpdate));
  }
}

// Language lines compare their value with the system language's name, Bulletin lines do the same
// but also need the patch flag, and for kSpanish a bulletin must be English. Comparison is
// case-sensitive: "korean" against kKorean is refused. A non-empty Lan takes the system language's
// place, so with Lan "Japanese" a Japanese bulletin is taken even on kSpanish.
TEST(FileSelection, LanguageAndBulletinLines) {
  const struct {
    const char* category;
    const char* value;
    const char* flags;
    const char* lan;
    unsigned language;
    bool want;
  } cases[] = {
      {"Language", "English", "", "", kEnglish, true},
      {"Language", "English", "", "", kFrench, true},  // any other language reads as English
      {"Language", "Korean", "", "", kKorean, true},
      {"Language", "korean", "", "", kKorean, false},  // case-sensitive
      {"Language", "German", "", "", kGerman, true},
      {"Language", "Spanish", "", "", kSpanish, true},
      {"Language", "Portuguese", "", "", kPortuguese, true},
      {"Bulletin", "Spanish", "P", "", kSpanish, false},  // bulletins of Spanish systems are English
      {"Bulletin", "English", "P", "", kSpanish, true},
      {"Bulletin", "English", "P", "", kPortuguese, true},
      {"Bulletin", "Korean", "P", "", kKorean, true},
      {"Bulletin", "Korean", "", "", kKorean, false},  // flag off
      // "Lan" replaces the system language, exactly.
      {"Language", "Japanese", "", "Japanese", kKorean, true},
      {"Language", "Korean", "", "Japanese", kKorean, false},
      {"Language", "japanese", "", "Japanese", kEnglish, false},
      {"Bulletin", "Japanese", "P", "Japanese", kSpanish, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.category) + " " + c.value + ", Lan [" + c.lan + "], language " +
                 std::to_string(c.language));
    // Flags first, then Lan overrides the default; an empty Lan leaves the system language in
    // force.
    SessionSettings s = Flags(c.flags);
    s.m_sLan = c.lan;
    EXPECT_EQ(c.want, IsLineSelected(Line(c.category, c.value), s, c.language, Proxy, SelectionPurpose::kUpdate));
  }
}

// The policy rows need BOIP: with it, DefaultAllow "true" on the line matches the session's "TRUE"
// while "FALSE" does not, and PolicyIP and PolicyPort must match the session's values; without
// BOIP each of them is refused even when the value matches.
TEST(FileSelection, PolicyTypeAndProxyLines) {
  SessionSettings s = Flags("B");
  s.m_sDefaultAllow = "TRUE";
  s.m_sPolicyIP = "10.0.0.1";
  s.m_sPolicyPort = "8080";
  const struct {
    const char* category;
    const char* value;
    bool boip;
    bool want;
  } cases[] = {
      {"DefaultAllow", "true", true, true},  {"DefaultAllow", "FALSE", true, false},
      {"DefaultAllow", "TRUE", false, false}, {"PolicyIP", "10.0.0.1", true, true},
      {"PolicyIP", "10.0.0.2", true, false},  {"PolicyPort", "8080", true, true},
      {"PolicyPort", "8080", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.category) + " " + c.value + (c.boip ? " with BOIP" : " without BOIP"));
    // Each row copies the shared settings, so switching BOIP off for one row cannot carry into the
    // next.
    SessionSettings settings = s;
    settings.m_bBOIP = c.boip ? 1 : 0;
    EXPECT_EQ(c.want, IsLineSelected(Line(c.category, c.value), settings, kEnglish, Proxy, SelectionPurpose::kUpdate));
  }

  // A USB line is taken only when the session's Type is exactly "USB": "USB1" and an empty Type
  // refuse it, and no feature flag is set here.
  const struct {
    const char* type;
    bool want;
  } types[] = {{"USB", true}, {"USB1", false}, {"", false}};
  for (const auto& t : types) {
    SCOPED_TRACE(std::string("Type ") + t.type);
    SessionSettings settings;
    settings.m_sType = t.type;
    EXPECT_EQ(t.want, IsLineSelected(Line("USB"), settings, kEnglish, Proxy, SelectionPurpose::kUpdate));
  }

  // The proxy is asked only for MSSECURITY lines with the patch flag.
  g_proxyAsked = 0;
  // With P set the result is the proxy's answer; without P the line is refused before the proxy is
  // asked, so two passes of the loop give exactly two calls.
  for (bool proxy : {false, true}) {
    g_proxy = proxy;
    EXPECT_EQ(proxy, IsLineSelected(Line("MSSECURITY"), Flags("P"), kEnglish, Proxy, SelectionPurpose::kUpdate));
    EXPECT_FALSE(IsLineSelected(Line("MSSECURITY"), Flags(""), kEnglish, Proxy, SelectionPurpose::kUpdate));
  }
  EXPECT_EQ(2, g_proxyAsked);
  // Starting again from zero shows that an ordinary category "0" line with P set never calls the
  // proxy.
  g_proxyAsked = 0;
  EXPECT_TRUE(IsLineSelected(Line("0"), Flags("P"), kEnglish, Proxy, SelectionPurpose::kUpdate));
  EXPECT_EQ(0, g_proxyAsked);
}

// For the updater's target under kUpdate, only UpdateType exactly "1" takes the line, whatever its
// category or flags: "01" and "" refuse category "0", and "1" accepts category "x". Under kCheck
// the category decides as for any other line.
TEST(FileSelection, TheUpdaterLineFollowsTheUpdateTypeWhenUpdating) {
  const struct {
    const char* category;
    const char* updateType;
    SelectionPurpose purpose;
    bool want;
  } cases[] = {
      {"0", "1", SelectionPurpose::kUpdate, true},   {"0", "", SelectionPurpose::kUpdate, false},
      {"0", "01", SelectionPurpose::kUpdate, false}, {"x", "1", SelectionPurpose::kUpdate, true},
      {"3", "1", SelectionPurpose::kUpdate, true},   // the flag does not matter
      // The check-only query takes the line by its category.
      {"0", "", SelectionPurpose::kCheck, true},     {"3", "1", SelectionPurpose::kCheck, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("category ") + c.category + ", UpdateType [" + c.updateType + "]" +
                 (c.purpose == SelectionPurpose::kCheck ? " (check)" : ""));
    SessionSettings s;
    // No flags are on, so category "3" being taken with UpdateType "1" shows that the flags are
    // bypassed for this line.
    s.m_bNoFeature = 1;
    s.m_sUpdateType = c.updateType;
    EXPECT_EQ(c.want, IsLineSelected(Line(c.category, "-", "Tsrenew.exe"), s, kEnglish, Proxy, c.purpose));
  }
}

// The gate holds for every spelling that Windows opens as the updater: a name
// in another case, and any name whose destination the engine found to be the
// installed updater (its short name). Other names are ordinary lines.
TEST(FileSelection, TheUpdaterGateHoldsWhateverTheUpdaterIsCalled) {
  // destinationIsUpdater marks a row whose destination the engine resolved to the installed
  // updater. IsUpdaterName is checked only for rows without it, since TSRENE~1.EXE by name alone
  // is not the updater, yet with the flag its line is gated all the same.
  const struct {
    const char* target;
    bool destinationIsUpdater;
    bool wantUpdater;
  } cases[] = {
      {"Tsrenew.exe", false, true},   {"TSRENEW.EXE", false, true}, {"tsrenew.exe", false, true},
      {"tSrEnEw.ExE", false, true},   {"TSRENE~1.EXE", true, true}, {"TSRENE~1.EXE", false, false},
      {"Tsrenew.exe.bak", false, false}, {"Tsrenew", false, false}, {"xTsrenew.exe", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.target) + (c.destinationIsUpdater ? " (destination is the updater)" : ""));
    if (!c.destinationIsUpdater) {
      EXPECT_EQ(c.wantUpdater, IsUpdaterName(c.target));
    }
    // Category "0" is always selected and "x" never: the updater's line goes
    // by UpdateType alone.
    for (const char* updateType : {"1", ""}) {
      SessionSettings s;
      s.m_sUpdateType = updateType;
      // For updater rows both categories must follow gated: with UpdateType "" even category "0"
      // is refused, and with "1" even category "x" is taken.
      const bool gated = *updateType == '1';
      EXPECT_EQ(c.wantUpdater ? gated : true, IsLineSelected(Line("0", "-", c.target), s, kEnglish, Proxy,
                                                               SelectionPurpose::kUpdate, c.destinationIsUpdater))
          << "UpdateType [" << updateType << "]";
      EXPECT_EQ(c.wantUpdater ? gated : false, IsLineSelected(Line("x", "-", c.target), s, kEnglish, Proxy,
                                                                SelectionPurpose::kUpdate, c.destinationIsUpdater))
          << "UpdateType [" << updateType << "]";
    }
  }
}

}  // namespace
