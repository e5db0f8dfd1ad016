// The settings the engine reads at load from the registry, the uninstall
// entry and the proxy probe. How the values become flags and texts is tested
// natively as well (session_settings_test.cpp); here the registry, the code
// page's upper-casing and the loaded library are real.
#include <gtest/gtest.h>

#include <cstring>

#include "debug_capture.h"
#include "engine_test_support.h"
#include "fixtures.h"
#include "registry_text.h"
#include "proxy_probe.h"
#include "uninstall_entry.h"

using namespace tess::engine;

namespace {

using engine_test::EngineLibrary;
using engine_test::InfoRecord;
using engine_test::SeamEngine;

// Each test gets a fresh instance, so info_ starts with no record until Reset is called, and every
// engine built after a Reset reads the values passed to it.
class SettingsTest : public ::testing::Test {
 protected:
  engine_test::UninstallEntryCleanup uninstall_;
  InfoRecord info_;
};

// The flags of the session as one comparable text.
std::string Flags(const SeamEngine& engine) {
  // Joins the session's "m_b" fields in a fixed order, e.g. only Process set gives "Process=1
  // Keyboard=0 BOIP=0 Patch=0 Service=0 Mouse=0 NoFeature=0", so a whole row is checked at once.
  std::string out;
  for (const char* flag : {"Process", "Keyboard", "BOIP", "Patch", "Service", "Mouse", "NoFeature"}) {
    if (!out.empty()) out += " ";
    out += std::string(flag) + "=" + engine.SessionValue(("m_b" + std::string(flag)).c_str());
  }
  return out;
}

// A flag is set only by "TRUE" in any letter case; "1", " TRUE", "TRUE1" and "yes" leave it 0.
// NoFeature stays 1 unless Process, BOIP, Patch or Service is set, because Keyboard and Mouse
// alone still give NoFeature=1.
TEST_F(SettingsTest, FeatureFlagsNeedTrueAfterUpperCasing) {
  const struct {
    std::vector<std::pair<const char*, const char*>> info;
    const char* want;
  } cases[] = {
      {{}, "Process=0 Keyboard=0 BOIP=0 Patch=0 Service=0 Mouse=0 NoFeature=1"},
      {{{"Process", "true"}}, "Process=1 Keyboard=0 BOIP=0 Patch=0 Service=0 Mouse=0 NoFeature=0"},
      {{{"Process", "1"}}, "Process=0 Keyboard=0 BOIP=0 Patch=0 Service=0 Mouse=0 NoFeature=1"},
      {{{"Process", " TRUE"}}, "Process=0 Keyboard=0 BOIP=0 Patch=0 Service=0 Mouse=0 NoFeature=1"},
      {{{"Process", "TRUE1"}}, "Process=0 Keyboard=0 BOIP=0 Patch=0 Service=0 Mouse=0 NoFeature=1"},
      {{{"Keyboard", "TRUE"}}, "Process=0 Keyboard=1 BOIP=0 Patch=0 Service=0 Mouse=0 NoFeature=1"},
      {{{"Mouse", "True"}, {"Keyboard", "tRUE"}}, "Process=0 Keyboard=1 BOIP=0 Patch=0 Service=0 Mouse=1 NoFeature=1"},
      {{{"BOIP", "tRuE"}}, "Process=0 Keyboard=0 BOIP=1 Patch=0 Service=0 Mouse=0 NoFeature=0"},
      {{{"Patch", "TRUE"}}, "Process=0 Keyboard=0 BOIP=0 Patch=1 Service=0 Mouse=0 NoFeature=0"},
      {{{"Service", "true"}}, "Process=0 Keyboard=0 BOIP=0 Patch=0 Service=1 Mouse=0 NoFeature=0"},
      {{{"Service", "yes"}, {"Patch", "FALSE"}}, "Process=0 Keyboard=0 BOIP=0 Patch=0 Service=0 Mouse=0 NoFeature=1"},
      {{{"Process", "TRUE"}, {"Keyboard", "TRUE"}, {"BOIP", "TRUE"}, {"Patch", "TRUE"}, {"Service", "TRUE"},
        {"Mouse", "TRUE"}},
       "Process=1 Keyboard=1 BOIP=1 Patch=1 Service=1 Mouse=1 NoFeature=0"},
  };
  // Each case resets the record and then builds a new engine, since the settings are read only
  // when the engine loads; the trace shows the values, e.g. Process="true".
  for (const auto& c : cases) {
    std::string row;
    for (const auto& v : c.info) row += std::string(v.first) + "=\"" + v.second + "\" ";
    SCOPED_TRACE(row);
    info_.Reset(c.info);
    SeamEngine engine;
    ASSERT_TRUE(engine.loaded());
    EXPECT_EQ(c.want, Flags(engine));
  }
}

TEST_F(SettingsTest, TextValuesAreStoredUpperCasedOrAsRead) {
  // The values mix letter cases so the check can tell which fields get upper-cased; "8080a" shows
  // the port is kept as text and not parsed as a number.
  info_.Reset({
      {"DefaultAllow", "allow-all"},
      {"UrlEngine", "Http://Engine.Zokra.Com/Mixed"},
      {"Type", "usb"},
      {"Lan", "Korean"},
      {"URL", "http://Update.Zokra.Com/vt"},
      {"UpdateType", "abc"},
      {"PolicyIP", "host.example"},
      {"PolicyPort", "8080a"},
      {"DownMsg", "true"},
      {"Custom", "abc"},
  });
  SeamEngine engine;
  ASSERT_TRUE(engine.loaded());
  const struct {
    const char* name;
    const char* want;
  } cases[] = {
      {"m_sDefaultAllow", "ALLOW-ALL"},
      {"m_sUrlEngine", "Http://Engine.Zokra.Com/Mixed"},
      {"m_sType", "USB"},
      {"m_sLan", "Korean"},
      {"m_sURL", "http://Update.Zokra.Com/vt"},
      {"m_sUpdateType", "abc"},
      {"m_sPolicyIP", "HOST.EXAMPLE"},
      {"m_sPolicyPort", "8080A"},
      {"m_sDownMsg", "TRUE"},
      {"m_sCustom", "ABC"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, engine.SessionValue(c.name)) << c.name;
}

// No Reset here, so there is no record: every text is empty, and NoFeature and Continue still read
// 1.
TEST_F(SettingsTest, MissingInfoRecordLeavesEverythingEmpty) {
  SeamEngine engine;
  ASSERT_TRUE(engine.loaded());
  for (const char* text : {"m_sDefaultAllow", "m_sUrlEngine", "m_sType", "m_sLan", "m_sURL", "m_sUpdateType",
                           "m_sPolicyIP", "m_sPolicyPort", "m_sDownMsg", "m_sCustom"})
    EXPECT_EQ("", engine.SessionValue(text)) << text;
  EXPECT_EQ("1", engine.SessionValue("m_bNoFeature"));
  EXPECT_EQ("1", engine.SessionValue("m_bContinue"));
}

TEST_F(SettingsTest, ValuesLongerThanTheReadBufferAreLeftEmpty) {
  // 599 characters are 600 bytes with the zero the registry adds; one more no longer fits.
  const std::string fits(599, 'c');
  const std::string too_long(600, 'c');
  info_.Reset({{"Custom", fits.c_str()}, {"URL", too_long.c_str()}});
  SeamEngine engine;
  ASSERT_TRUE(engine.loaded());
  EXPECT_EQ(std::string(599, 'C'), engine.SessionValue("m_sCustom"));
  // A value too long for the buffer ends up empty, not cut to 599 characters.
  EXPECT_EQ("", engine.SessionValue("m_sURL"));
}

// The uninstall entry as NqHTTPDownload writes it first, even for a refused source.
TEST_F(SettingsTest, UninstallEntryFollowsTheType) {
  // The UninstallString expected for every written entry is the system directory plus the
  // uninstaller's file name.
  const std::string uninstall = engine_test::SystemDir() + "\\tsdropV.exe";
  // A missing, empty or unknown Type such as "usb2" gives the default name, "usb" in any case
  // gives the USB name, and "usb1" in any case writes no entry at all.
  const struct {
    const char* type;
    const char* want_name;  // null: no entry written
  } cases[] = {
      {nullptr, "Tessarin Suite VT"},
      {"", "Tessarin Suite VT"},
      {"usb", "Tessarin Suite for USB"},
      {"USB", "Tessarin Suite for USB"},
      {"usb2", "Tessarin Suite VT"},
      {"USB1", nullptr},
      {"usb1", nullptr},
  };
  for (const auto& c : cases) {
    const std::string row = std::string("Type=") + (c.type ? "\"" + std::string(c.type) + "\"" : "(none)");
    SCOPED_TRACE(row);
    info_.Reset(c.type ? engine_test::InfoValues{{"Type", c.type}} : engine_test::InfoValues{});
    // A value that is no longer ours must go when the entry is rewritten.
    ASSERT_TRUE(tess::WriteRegText(HKEY_LOCAL_MACHINE, kUninstallKey, "Stale", "x"));
    // Each case downloads into its own temporary install directory.
    tess_test::TempDir install("uninstall");
    {
      // The block ends the engine's lifetime before the registry is read; the download of the
      // refused source must return 0.
      EngineLibrary engine;
      ASSERT_TRUE(engine.loaded());
      EXPECT_EQ(0, engine.Download("http://evil.example", install.path().c_str(), 0)) << row;
    }
    std::string bytes;
    DWORD type = 0;
    // With no entry expected, the pre-seeded Stale value must survive and DisplayName must be
    // absent; the key is then deleted so the next case starts clean.
    if (!c.want_name) {
      EXPECT_TRUE(tess_test::ReadRawValue(HKEY_LOCAL_MACHINE, kUninstallKey, "Stale", &bytes, &type))
          << row << ": the entry must be left alone";
      EXPECT_FALSE(tess_test::ReadRawValue(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName", &bytes, &type)) << row;
      tess_test::DeleteKeyTree(HKEY_LOCAL_MACHINE, kUninstallKey);
      continue;
    }
    // Stale is gone, which shows the key is replaced as a whole and not just updated value by
    // value.
    EXPECT_FALSE(tess_test::ReadRawValue(HKEY_LOCAL_MACHINE, kUninstallKey, "Stale", &bytes, &type)) << row;
    const struct {
      const char* name;
      std::string want;
    } values[] = {{"DisplayName", c.want_name}, {"UninstallString", uninstall}, {"Publisher", "ZOKRA"}};
    for (const auto& v : values) {
      ASSERT_TRUE(tess_test::ReadRawValue(HKEY_LOCAL_MACHINE, kUninstallKey, v.name, &bytes, &type))
          << row << " " << v.name;
      EXPECT_EQ(static_cast<DWORD>(REG_SZ), type) << row << " " << v.name;
      // Written without its zero; the registry adds one when it is read back.
      EXPECT_EQ(v.want + std::string(1, '\0'), bytes) << row << " " << v.name;
    }
    // Removing the key after each case keeps one case's entry from satisfying the next.
    tess_test::DeleteKeyTree(HKEY_LOCAL_MACHINE, kUninstallKey);
  }
}

// CopyDown must not even create the uninstall key, not merely leave it without values.
TEST_F(SettingsTest, CopyDownWritesNoUninstallEntry) {
  tess_test::TempDir install("uninstall");
  EngineLibrary engine;
  ASSERT_TRUE(engine.loaded());
  EXPECT_EQ(0, engine.CopyDown("http://evil.example", install.path().c_str(), 0));
  EXPECT_FALSE(tess_test::KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
}

// Restores the current user's ProxyEnable when the test ends.
class ProxySetting {
 public:
  // The constructor records whether ProxyEnable existed, plus its raw bytes and type; the
  // destructor writes them back unchanged, or deletes the value if there was none. If the key
  // cannot be opened, nothing is restored.
  ProxySetting() { had_ = tess_test::ReadRawValue(HKEY_CURRENT_USER, kInternetSettingsKey, "ProxyEnable", &saved_, &type_); }
  ~ProxySetting() {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kInternetSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
      return;
    if (had_)
      RegSetValueExA(key, "ProxyEnable", 0, type_, reinterpret_cast<const BYTE*>(saved_.data()),
                     static_cast<DWORD>(saved_.size()));
    else
      RegDeleteValueA(key, "ProxyEnable");
    RegCloseKey(key);
  }

 private:
  bool had_ = false;
  std::string saved_;
  DWORD type_ = 0;
};

// Only a REG_DWORD equal to exactly 1 answers 1. 0x101 answers 0, so the whole DWORD is compared
// and not just its low byte; a REG_SZ "1" or a missing value also answer 0. One engine serves
// every case, so the probe reads the registry on each call.
TEST_F(SettingsTest, ProxyProbeAnswersOneOnlyForTheNumberOne) {
  ProxySetting restore;
  SeamEngine engine;
  ASSERT_TRUE(engine.loaded());
  const struct {
    const char* row;
    DWORD type;
    std::string data;  // empty: value removed
    int want;
  } cases[] = {
      {"DWORD 1", REG_DWORD, std::string("\x01\0\0\0", 4), 1},
      {"DWORD 0", REG_DWORD, std::string("\0\0\0\0", 4), 0},
      {"DWORD 2", REG_DWORD, std::string("\x02\0\0\0", 4), 0},
      {"DWORD 0x101", REG_DWORD, std::string("\x01\x01\0\0", 4), 0},
      {"text \"1\"", REG_SZ, std::string("1\0", 2), 0},
      {"missing", REG_DWORD, std::string(), 0},
  };
  for (const auto& c : cases) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kInternetSettingsKey, 0, nullptr, 0, KEY_SET_VALUE,
                                             nullptr, &key, nullptr));
    // An empty data string deletes the value to cover the missing case; otherwise the bytes are
    // written with the case's type.
    if (c.data.empty())
      RegDeleteValueA(key, "ProxyEnable");
    else
      RegSetValueExA(key, "ProxyEnable", 0, c.type, reinterpret_cast<const BYTE*>(c.data.data()),
                     static_cast<DWORD>(c.data.size()));
    RegCloseKey(key);
    EXPECT_EQ(c.want, engine.IsProxyEnabled()) << c.row;
  }
}

}  // namespace
