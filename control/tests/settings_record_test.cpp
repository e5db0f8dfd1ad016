// The Info record and the parameter file as the suite's programs find them:
// through the real registry and profile API.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "control_state.h"
#include "expected_settings.h"
#include "fixtures.h"
#include "host_param_bag.h"
#include "property_bag_exchange.h"
#include "property_exchange.h"
#include "property_set.h"
#include "registry_text.h"
#include "scoped_handle.h"
#include "settings_record.h"

namespace {

using tess::control::ControlState;
using tess::control::ExchangePersistedState;
using tess::control::Properties;
using tess::control::PropertyBagExchange;
using tess::control::WriteInfoRecord;
using tess_test::ExpectedSetting;
using tess_test::HostParamBag;
using tess_test::kExpectedSettings;
using tess_test::kInfoKeyPath;
using tess_test::kMakerKey;

bool RunningOnWine() {
  return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

std::vector<std::string> ValueNames(const char* subkey) {
  std::vector<std::string> names;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, subkey, 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
  for (DWORD i = 0;; ++i) {
    char name[256] = {};
    DWORD size = sizeof name;
    if (RegEnumValueA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.push_back(name);
  }
  RegCloseKey(key);
  return names;
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The raw bytes NT (and Wine) keep for a REG_SZ written with the byte count of
// its text: the text and one zero, which the system adds itself; an empty text
// stays a value of no bytes.
std::string StoredBytes(const std::string& text) {
  return text.empty() ? std::string() : text + std::string(1, '\0');
}

// The parameter file as its readers see it, one "[PARAM]" header and one
// key=value line per setting.
std::string ParameterFile(const std::vector<std::string>& values) {
  std::string file = "[PARAM]\r\n";
  for (size_t i = 0; i < values.size(); ++i)
    file += std::string(kExpectedSettings[i].value_name) + "=" + values[i] + "\r\n";
  return file;
}

class SettingsRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tess_test::DeleteKeyTree(HKEY_CURRENT_USER, kMakerKey));
    control_ = std::make_unique<ControlState>();
  }
  void TearDown() override {
    control_.reset();
    tess_test::DeleteKeyTree(HKEY_CURRENT_USER, kMakerKey);
  }
  // What the host does with a page: the control is constructed, then the
  // page's parameters are loaded into it.
  void LoadPage(HostParamBag& bag) {
    control_ = std::make_unique<ControlState>();
    PropertyBagExchange px(&bag, nullptr, PropertyBagExchange::Mode::kLoad);
    ASSERT_TRUE(ExchangePersistedState(px, Properties()));
  }
  std::string InfoBytes(const char* name) {
    std::string bytes;
    DWORD type = 0;
    if (!tess_test::ReadRawValue(HKEY_CURRENT_USER, kInfoKeyPath, name, &bytes, &type)) return "<missing>";
    if (type != REG_SZ) return "<type " + std::to_string(type) + ">";
    return bytes;
  }

  std::unique_ptr<ControlState> control_;
  tess_test::TempDir dir_{"tess-info"};
};

TEST_F(SettingsRecordTest, EveryValueAndKeyFollowsTheSettingsTable) {
  HostParamBag bag;
  std::vector<std::string> given;
  for (const ExpectedSetting& row : kExpectedSettings) {
    given.push_back(std::string("http://site.example/") + row.persisted_name + "?id=" +
                    std::to_string(row.dispid));
    bag.Add(row.persisted_name, given.back());
  }
  LoadPage(bag);
  WriteInfoRecord(Properties(), dir_.path());

  std::vector<std::string> stored;
  for (size_t i = 0; i < given.size(); ++i) {
    const ExpectedSetting& row = kExpectedSettings[i];
    // "Show" is always stored upper-cased; every other value verbatim.
    stored.push_back(std::string(row.value_name) == "Show" ? Upper(given[i]) : given[i]);
    EXPECT_EQ(StoredBytes(stored[i]), InfoBytes(row.value_name))
        << "row " << i + 1 << ": value " << row.value_name << " from " << row.persisted_name;
  }

  const std::vector<std::string> names = ValueNames(kInfoKeyPath);
  std::vector<std::string> want_names;
  for (const ExpectedSetting& row : kExpectedSettings) want_names.push_back(row.value_name);
  if (RunningOnWine()) {
    // Known Wine difference: Wine lists a key's values sorted by name, not in
    // the order they were written, so only the set of names can be checked.
    std::vector<std::string> got = names;
    std::sort(got.begin(), got.end(), [](const std::string& a, const std::string& b) {
      return lstrcmpiA(a.c_str(), b.c_str()) < 0;
    });
    std::sort(want_names.begin(), want_names.end(), [](const std::string& a, const std::string& b) {
      return lstrcmpiA(a.c_str(), b.c_str()) < 0;
    });
    EXPECT_EQ(want_names, got);
  } else {
    EXPECT_EQ(want_names, names);
  }

  // The parameter file: its text, line by line, in the table's order.
  EXPECT_EQ(ParameterFile(stored), tess_test::ReadFileBytes(dir_.Join("tssetup.dll")));
}

TEST_F(SettingsRecordTest, ValueBytesAndTheReadersLimit) {
  // Readers read into a 600-byte buffer; NT keeps one zero after the text.
  const struct {
    size_t length;
    size_t stored_bytes;
    bool readable;
  } cases[] = {{0, 0, true}, {1, 2, true}, {599, 600, true}, {600, 601, false}, {1000, 1001, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("length " + std::to_string(c.length));
    const std::string text(c.length, 'u');
    HostParamBag bag;
    bag.Add("sURL", text);
    LoadPage(bag);
    WriteInfoRecord(Properties(), dir_.path());
    const std::string bytes = InfoBytes("URL");
    EXPECT_EQ(c.stored_bytes, bytes.size());
    EXPECT_EQ(StoredBytes(text), bytes);
    std::string read_back = "stale";
    EXPECT_EQ(c.readable, tess::ReadRegText(HKEY_CURRENT_USER, kInfoKeyPath, "URL", &read_back));
    EXPECT_EQ(c.readable ? text : std::string(), read_back);
    // The parameter file keeps the whole text.
    EXPECT_NE(std::string::npos,
              tess_test::ReadFileBytes(dir_.Join("tssetup.dll")).find("\r\nURL=" + text + "\r\n"));
  }
}

TEST_F(SettingsRecordTest, PageWithoutParametersStoresEveryValueEmpty) {
  HostParamBag bag;
  LoadPage(bag);
  WriteInfoRecord(Properties(), dir_.path());
  for (const ExpectedSetting& row : kExpectedSettings)
    EXPECT_EQ("", InfoBytes(row.value_name)) << row.value_name;
  EXPECT_EQ(std::size(kExpectedSettings), ValueNames(kInfoKeyPath).size());
  EXPECT_EQ(ParameterFile(std::vector<std::string>(std::size(kExpectedSettings))),
            tess_test::ReadFileBytes(dir_.Join("tssetup.dll")));
}

std::string ProfileText(const std::string& file, const char* key) {
  char buffer[2048] = {};
  GetPrivateProfileStringA("PARAM", key, "<missing>", buffer, sizeof buffer, file.c_str());
  return buffer;
}

// The section names of a profile file, one after another.
std::vector<std::string> ProfileSections(const std::string& file) {
  char buffer[2048] = {};
  const DWORD n = GetPrivateProfileSectionNamesA(buffer, sizeof buffer, file.c_str());
  std::vector<std::string> names;
  for (DWORD i = 0; i < n && buffer[i];) {
    names.push_back(buffer + i);
    i += static_cast<DWORD>(names.back().size()) + 1;
  }
  return names;
}

TEST_F(SettingsRecordTest, BrandComesFromTheParameterNamedSBrand) {
  // The host here matches names exactly, as the control persists them.
  const struct {
    const char* param;
    const char* want;
  } cases[] = {{"sBrand", "Acme Bank"}, {"sBRAND", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.param);
    HostParamBag bag;
    bag.Add(c.param, "Acme Bank");
    LoadPage(bag);
    WriteInfoRecord(Properties(), dir_.path());
    EXPECT_EQ(StoredBytes(c.want), InfoBytes("BRAND"));
    EXPECT_EQ(c.want, ProfileText(dir_.Join("tssetup.dll"), "BRAND"));
  }
}

TEST_F(SettingsRecordTest, ShowIsStoredUpperCased) {
  const struct {
    const char* given;
    const char* stored;
  } cases[] = {{"true", "TRUE"}, {"False", "FALSE"}, {"tRuE", "TRUE"}, {"TRUE", "TRUE"}, {"", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("sShow=") + c.given);
    HostParamBag bag;
    bag.Add("sShow", c.given);
    bag.Add("sProcess", "true");  // other values stay as given
    LoadPage(bag);
    WriteInfoRecord(Properties(), dir_.path());
    EXPECT_EQ(StoredBytes(c.stored), InfoBytes("Show"));
    EXPECT_EQ(c.stored, ProfileText(dir_.Join("tssetup.dll"), "Show"));
    EXPECT_EQ(StoredBytes("true"), InfoBytes("Process"));
    EXPECT_EQ(c.given, Properties().Get(tess::control::Prop::sShow)) << "the writers change no property";
  }
}

TEST_F(SettingsRecordTest, RewriteDropsEverythingElseOfTheOldRecordAndFiles) {
  for (const char* name : {"LocalURL", "Update", "Leftover"})
    ASSERT_TRUE(tess::WriteRegText(HKEY_CURRENT_USER, kInfoKeyPath, name, "old"));
  ASSERT_TRUE(tess_test::WriteFileBytes(dir_.Join("tssetup.ini"), "[PARAM]\r\nShow=TRUE\r\n"));
  ASSERT_TRUE(tess_test::WriteFileBytes(dir_.Join("tssetup.dll"),
                                        "[OTHER]\r\nk=v\r\n[PARAM]\r\nExtra=1\r\nURL=old\r\n"));
  HostParamBag bag;
  bag.Add("sURL", "http://update.example/");
  LoadPage(bag);
  WriteInfoRecord(Properties(), dir_.path());

  for (const char* name : {"LocalURL", "Update", "Leftover"}) EXPECT_EQ("<missing>", InfoBytes(name)) << name;
  EXPECT_EQ(std::size(kExpectedSettings), ValueNames(kInfoKeyPath).size());
  EXPECT_FALSE(tess_test::FileExists(dir_.Join("tssetup.ini")));
  EXPECT_EQ(std::vector<std::string>{"PARAM"}, ProfileSections(dir_.Join("tssetup.dll")));
  std::vector<std::string> values(std::size(kExpectedSettings));
  values[6] = "http://update.example/";  // row 7, "URL"
  EXPECT_EQ(ParameterFile(values), tess_test::ReadFileBytes(dir_.Join("tssetup.dll")));
}

TEST_F(SettingsRecordTest, InfoKeyThatCannotBeCreatedStillLeavesTheParameterFile) {
  // Below a volatile key no lasting key can be created.
  HKEY base = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, tess_test::kBaseKey, 0, nullptr,
                                           REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &base, nullptr));
  RegCloseKey(base);
  HostParamBag bag;
  bag.Add("sURL", "http://update.example/");
  bag.Add("sBrand", "Acme");
  LoadPage(bag);
  WriteInfoRecord(Properties(), dir_.path());

  EXPECT_FALSE(tess_test::KeyExists(HKEY_CURRENT_USER, kInfoKeyPath));
  std::vector<std::string> values(std::size(kExpectedSettings));
  values[6] = "http://update.example/";
  values[8] = "Acme";
  EXPECT_EQ(ParameterFile(values), tess_test::ReadFileBytes(dir_.Join("tssetup.dll")));
}

TEST_F(SettingsRecordTest, MissingInstallDirectoryIsNotCreatedAndTheRecordIsWritten) {
  const std::string missing = dir_.Join("ZOKRA\\Tessarin Suite VT");
  HostParamBag bag;
  bag.Add("sURL", "http://update.example/");
  LoadPage(bag);
  WriteInfoRecord(Properties(), missing);

  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(dir_.Join("ZOKRA").c_str()));
  EXPECT_EQ(std::size(kExpectedSettings), ValueNames(kInfoKeyPath).size());
  EXPECT_EQ(StoredBytes("http://update.example/"), InfoBytes("URL"));
}

TEST_F(SettingsRecordTest, EmptyOrRelativeInstallDirectoryWritesNoFile) {
  // Such a directory would put the files at the current drive's root or in
  // the current directory.
  const struct {
    const char* dir;
    const char* would_be;
  } cases[] = {{"", "\\tssetup.dll"}, {"tess-relative", "tess-relative\\tssetup.dll"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("install dir \"") + c.dir + "\"");
    ASSERT_FALSE(tess_test::FileExists(c.would_be)) << "left over from elsewhere";
    HostParamBag bag;
    bag.Add("sURL", "http://update.example/");
    LoadPage(bag);
    WriteInfoRecord(Properties(), c.dir);
    EXPECT_FALSE(tess_test::FileExists(c.would_be));
    EXPECT_EQ(StoredBytes("http://update.example/"), InfoBytes("URL"));
  }
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("tess-relative"));
}

TEST_F(SettingsRecordTest, LineBreakInAValueCannotAddLinesToTheParameterFile) {
  const std::string url = "http://update.example/\r\n[OTHER]\r\nShow=FALSE\nByPass=TRUE";
  HostParamBag bag;
  bag.Add("sURL", url);
  bag.Add("sShow", "true");
  LoadPage(bag);
  WriteInfoRecord(Properties(), dir_.path());

  const std::string file = dir_.Join("tssetup.dll");
  EXPECT_EQ(std::vector<std::string>{"PARAM"}, ProfileSections(file));
  EXPECT_EQ("http://update.example/", ProfileText(file, "URL"));
  EXPECT_EQ("TRUE", ProfileText(file, "Show"));
  EXPECT_EQ("", ProfileText(file, "ByPass"));
  // The registry holds any text: there the value stays whole.
  EXPECT_EQ(StoredBytes(url), InfoBytes("URL"));
}

}  // namespace

namespace {

// When the new parameter file cannot take the old one's place, the old file
// and its predecessor stay as they were and nothing else is left in the
// folder; the Info record is written all the same.
TEST_F(SettingsRecordTest, ParameterFileThatCannotBeReplacedStaysAsItWas) {
  const std::string old_file = "[PARAM]\r\nURL=old\r\n";
  const std::string path = dir_.Join("tssetup.dll");
  enum Hold { kReadOnly, kOpenElsewhere };
  const struct {
    const char* name;
    Hold hold;
  } cases[] = {{"read-only file", kReadOnly}, {"file open without sharing", kOpenElsewhere}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(tess_test::WriteFileBytes(path, old_file));
    ASSERT_TRUE(tess_test::WriteFileBytes(dir_.Join("tssetup.ini"), "[PARAM]\r\n"));
    tess::ScopedFile open_elsewhere;
    if (c.hold == kReadOnly) {
      ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    } else {
      open_elsewhere.reset(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
      ASSERT_TRUE(open_elsewhere.valid());
    }
    HostParamBag bag;
    bag.Add("sURL", "http://update.example/");
    LoadPage(bag);
    WriteInfoRecord(Properties(), dir_.path());
    open_elsewhere.reset();
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);

    EXPECT_EQ(old_file, tess_test::ReadFileBytes(path));
    EXPECT_EQ((std::vector<std::string>{"tssetup.dll", "tssetup.ini"}), tess_test::FolderNames(dir_.path()));
    EXPECT_EQ(StoredBytes("http://update.example/"), InfoBytes("URL"));
  }
}

// The record is rewritten in place: the key never goes away, and the values
// that no longer belong ("LocalURL", "Update", ...) go only after all new
// values are in. A reader on another thread checks this while the record is
// rewritten several times; a record deleted first, or stale values removed
// first, would show it a key without its settings.
TEST_F(SettingsRecordTest, RewriteNeverLeavesTheRecordWithoutItsSettings) {
  const std::string last_name = kExpectedSettings[std::size(kExpectedSettings) - 1].value_name;
  HostParamBag bag;
  bag.Add("sURL", "new");
  bag.Add("sAppClassInfo", "new");
  LoadPage(bag);

  auto seed_old_record = [&] {
    // "LocalURL" first: while it is there, the reader has nothing to check.
    ASSERT_TRUE(tess::WriteRegText(HKEY_CURRENT_USER, kInfoKeyPath, "LocalURL", "http://page.example/"));
    ASSERT_TRUE(tess::WriteRegText(HKEY_CURRENT_USER, kInfoKeyPath, "Update", "TRUE"));
    for (const ExpectedSetting& row : kExpectedSettings)
      ASSERT_TRUE(tess::WriteRegText(HKEY_CURRENT_USER, kInfoKeyPath, row.value_name, "old"));
  };
  seed_old_record();

  std::atomic<bool> stop{false};
  std::atomic<int> key_missing{0};
  std::atomic<int> settings_missing{0};
  std::atomic<int> checks{0};
  std::thread reader([&] {
    auto read = [](HKEY key, const char* name, std::string* text) {
      char buffer[601] = {};
      DWORD size = 600;
      if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
        return false;
      *text = buffer;
      return true;
    };
    while (!stop.load()) {
      HKEY key = nullptr;
      if (RegOpenKeyExA(HKEY_CURRENT_USER, kInfoKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        ++key_missing;
        continue;
      }
      std::string local_url, last, ignored;
      // Without "LocalURL" (read before and after the last setting, so no
      // reseeding came between) every setting must already be new.
      if (!read(key, "LocalURL", &ignored)) {
        const bool has_last = read(key, last_name.c_str(), &last);
        if (!read(key, "LocalURL", &ignored)) {
          ++checks;
          if (!has_last || last != "new") ++settings_missing;
        }
      }
      RegCloseKey(key);
    }
  });
  for (int round = 0; round < 5; ++round) {
    if (round > 0) seed_old_record();
    WriteInfoRecord(Properties(), dir_.path());
    EXPECT_EQ("<missing>", InfoBytes("LocalURL")) << "round " << round;
    EXPECT_EQ(StoredBytes("new"), InfoBytes(last_name.c_str())) << "round " << round;
  }
  stop.store(true);
  reader.join();
  EXPECT_EQ(0, key_missing.load()) << "the Info key was missing while it was rewritten";
  EXPECT_EQ(0, settings_missing.load()) << "old values were removed before the new ones were written";
  EXPECT_GT(checks.load(), 0) << "the reader never saw a rewritten record";
}

}  // namespace
