// How the Info values read at load become the session's flags and strings.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "session_settings.h"

namespace {

using Info = std::map<std::string, std::string>;

// Upper-cases ASCII letters only and leaves every other byte as it is; it is passed to
// ReadSessionSettings as the function that upper-cases values.
std::string AsciiUpper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Gives ReadSessionSettings a lookup over the map in which a missing name reads as an empty
// string. Each requested name is appended to namesRead when one is given, which lets a test check
// the order and number of reads.
SessionSettings Read(const Info& info, std::vector<std::string>* namesRead = nullptr) {
  return ReadSessionSettings(
      [&](const char* name) {
        if (namesRead) namesRead->push_back(name);
        const auto found = info.find(name);
        return found == info.end() ? std::string() : found->second;
      },
      AsciiUpper);
}

// The flags as one comparable text.
std::string Flags(const SessionSettings& s) {
  return "Process=" + std::to_string(s.m_bProcess) + " Keyboard=" + std::to_string(s.m_bKeyboard) +
         " BOIP=" + std::to_string(s.m_bBOIP) + " Patch=" + std::to_string(s.m_bPatch) +
         " Service=" + std::to_string(s.m_bService) + " Mouse=" + std::to_string(s.m_bMouse) +
         " NoFeature=" + std::to_string(s.m_bNoFeature);
}

// With an empty map every value is still requested exactly once, in this fixed order; a repeated
// or skipped read would change the vector and fail the test.
TEST(SessionSettings, ReadsTheSixteenValuesOnceInOrder) {
  std::vector<std::string> names;
  Read({}, &names);
  EXPECT_EQ((std::vector<std::string>{"Process", "Keyboard", "BOIP", "Patch", "Service", "DefaultAllow",
                                      "UrlEngine", "Mouse", "Type", "Lan", "URL", "UpdateType", "PolicyIP",
                                      "PolicyPort", "DownMsg", "Custom"}),
            names);
}

// A flag is 1 only when its value, upper-cased, equals "TRUE"; leading or trailing spaces, digits
// and extra letters all fail. NoFeature becomes 0 once Process, BOIP, Patch or Service is on,
// while Keyboard and Mouse leave it at 1. Names are looked up exactly, so "process" is never read.
TEST(SessionSettings, FlagsNeedTrueAfterUpperCasing) {
  const struct {
    Info info;
    const char* want;
  } cases[] = {
      {{}, "Process=0 Keyboard=0 BOIP=0 Patch=0 Service=0 Mouse=0 NoFeature=1"},
      {{{"Process", "true"}}, "Process=1 Keyboard=0 BOIP=0 Patch=0 Service=0 Mouse=0 NoFeature=0"},
      {{{"Process", "1"}}, "Process=0 Keyboard=0 BOIP=0 Patch=0 Service=0 Mouse=0 NoFeature=1"},
      {{{"Process", " TRUE"}}, "Process=0 Keyboard=0 BOIP=0 Patch=0 Service=0 Mouse=0 NoFeature=1"},
      {{{"Process", "TRUE "}}, "Process=0 Keyboard=0 BOIP=0 Patch=0 Service=0 Mouse=0 NoFeature=1"},
      {{{"Process", "TRUE1"}}, "Process=0 Keyboard=0 BOIP=0 Patch=0 Service=0 Mouse=0 NoFeature=1"},
      {{{"Process", "yes"}}, "Process=0 Keyboard=0 BOIP=0 Patch=0 Service=0 Mouse=0 NoFeature=1"},
      {{{"Keyboard", "TRUE"}}, "Process=0 Keyboard=1 BOIP=0 Patch=0 Service=0 Mouse=0 NoFeature=1"},
      {{{"Mouse", "True"}, {"Keyboard", "tRUE"}}, "Process=0 Keyboard=1 BOIP=0 Patch=0 Service=0 Mouse=1 NoFeature=1"},
      {{{"BOIP", "tRuE"}}, "Process=0 Keyboard=0 BOIP=1 Patch=0 Service=0 Mouse=0 NoFeature=0"},
      {{{"Patch", "TRUE"}}, "Process=0 Keyboard=0 BOIP=0 Patch=1 Service=0 Mouse=0 NoFeature=0"},
      {{{"Service", "true"}}, "Process=0 Keyboard=0 BOIP=0 Patch=0 Service=1 Mouse=0 NoFeature=0"},
      {{{"Service", "yes"}, {"Patch", "FALSE"}}, "Process=0 Keyboard=0 BOIP=0 Patch=0 Service=0 Mouse=0 NoFeature=1"},
      {{{"Process", "TRUE"}, {"Keyboard", "TRUE"}, {"BOIP", "TRUE"}, {"Patch", "TRUE"}, {"Service", "TRUE"},
        {"Mouse", "TRUE"}},
       "Process=1 Keyboard=1 BOIP=1 Patch=1 Service=1 Mouse=1 NoFeature=0"},
      // A switch's name in another case is another value.
      {{{"process", "TRUE"}}, "Process=0 Keyboard=0 BOIP=0 Patch=0 Service=0 Mouse=0 NoFeature=1"},
  };
  for (const auto& c : cases) {
    std::string row;
    // The trace lists the row's values in map order, so a failure shows which inputs produced it.
    for (const auto& v : c.info) row += v.first + "=\"" + v.second + "\" ";
    SCOPED_TRACE(row);
    EXPECT_EQ(c.want, Flags(Read(c.info)));
  }
}

// UrlEngine, Lan, URL and UpdateType are kept as read; the other six texts are upper-cased, e.g.
// "8080a" becomes "8080A" and "host.example" becomes "HOST.EXAMPLE".
TEST(SessionSettings, TextsAreUpperCasedOrKeptAsRead) {
  const Info info = {
      {"DefaultAllow", "allow-all"}, {"UrlEngine", "Http://Engine.Zokra.Com/Mixed"}, {"Type", "usb"},
      {"Lan", "Korean"},             {"URL", "http://Update.Zokra.Com/vt"},         {"UpdateType", "abc"},
      {"PolicyIP", "host.example"},  {"PolicyPort", "8080a"},                       {"DownMsg", "true"},
      {"Custom", "abc"},
  };
  const SessionSettings s = Read(info);
  const struct {
    const char* name;
    // A reference into s, so each row names the field it checks without copying it.
    const std::string& got;
    const char* want;
  } cases[] = {
      {"DefaultAllow", s.m_sDefaultAllow, "ALLOW-ALL"},
      {"UrlEngine", s.m_sUrlEngine, "Http://Engine.Zokra.Com/Mixed"},
      {"Type", s.m_sType, "USB"},
      {"Lan", s.m_sLan, "Korean"},
      {"URL", s.m_sURL, "http://Update.Zokra.Com/vt"},
      {"UpdateType", s.m_sUpdateType, "abc"},
      {"PolicyIP", s.m_sPolicyIP, "HOST.EXAMPLE"},
      {"PolicyPort", s.m_sPolicyPort, "8080A"},
      {"DownMsg", s.m_sDownMsg, "TRUE"},
      {"Custom", s.m_sCustom, "ABC"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, c.got) << c.name;
}

// With nothing recorded every text is empty, NoFeature is 1 because no feature flag is on, and
// messages are not allowed, since an empty DownMsg is not "TRUE".
TEST(SessionSettings, NothingRecordedGivesEmptyTextsAndNoFeature) {
  const SessionSettings s = Read({});
  for (const std::string* text : {&s.m_sDefaultAllow, &s.m_sUrlEngine, &s.m_sType, &s.m_sLan, &s.m_sURL,
                                  &s.m_sUpdateType, &s.m_sPolicyIP, &s.m_sPolicyPort, &s.m_sDownMsg,
                                  &s.m_sCustom})
    EXPECT_EQ("", *text);
  EXPECT_EQ(1, s.m_bNoFeature);
  EXPECT_FALSE(s.MessagesAllowed());
}

// MessagesAllowed holds when DownMsg upper-cases to exactly "TRUE", so "true" and "True" pass,
// while "1", "FALSE" and a leading space do not.
TEST(SessionSettings, MessagesAllowedOnlyForTrue) {
  const struct {
    const char* downMsg;
    bool want;
  } cases[] = {{"TRUE", true}, {"true", true}, {"True", true}, {"1", false}, {"FALSE", false}, {" TRUE", false}};
  for (const auto& c : cases) EXPECT_EQ(c.want, Read({{"DownMsg", c.downMsg}}).MessagesAllowed()) << c.downMsg;
}

}  // namespace
