// Which page shows the control: "IniLocalURL" and "LocalURL" over a page
// visit, through the real registry, with a host browser telling the address.
// Also the loose value "InstallDir".
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "control_state.h"
#include "expected_settings.h"
#include "fixtures.h"
#include "host_browser.h"
#include "loose_values.h"
#include "page_tracking.h"
#include "registry_text.h"

namespace {

using tess::control::ControlState;
using tess::control::PageTracking;
using tess_test::HostBrowser;
using tess_test::kBaseKey;
using tess_test::kInfoKeyPath;
using tess_test::kMakerKey;

// A value as stored: its text followed by the zero NT adds itself, "" for an
// empty value, "<missing>" when absent.
std::string Stored(const char* subkey, const char* name) {
  // Reads the raw data so the stored terminator can be checked: a REG_SZ ending in one zero byte
  // gives its text, one without it is marked "<no zero>", and any other type is reported by its
  // number.
  std::string bytes;
  DWORD type = 0;
  if (!tess_test::ReadRawValue(HKEY_CURRENT_USER, subkey, name, &bytes, &type)) return "<missing>";
  if (type != REG_SZ) return "<type " + std::to_string(type) + ">";
  if (!bytes.empty() && bytes.back() == '\0') {
    bytes.pop_back();
  } else if (!bytes.empty()) {
    bytes += "<no zero>";
  }
  return bytes;
}
std::string IniLocalURL() { return Stored(kBaseKey, "IniLocalURL"); }
std::string LocalURL() { return Stored(kInfoKeyPath, "LocalURL"); }

// Reports only the size of the stored data, which tells an empty value of zero bytes apart from
// one holding a lone terminator.
std::string EmptyValueBytes(const char* subkey, const char* name) {
  std::string bytes;
  DWORD type = 0;
  if (!tess_test::ReadRawValue(HKEY_CURRENT_USER, subkey, name, &bytes, &type)) return "<missing>";
  return std::to_string(bytes.size()) + " bytes";
}

// Below a volatile key no lasting key can be created.
void MakeVolatile(const char* subkey) {
  // The registry refuses to create non-volatile keys below a volatile one, which the tests use to
  // make key creation fail.
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, subkey, 0, nullptr, REG_OPTION_VOLATILE,
                                           KEY_ALL_ACCESS, nullptr, &key, nullptr));
  RegCloseKey(key);
}

// Each test starts and ends with the maker's whole key tree deleted, so no value carries from one
// test into the next.
class PageTrackingTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(tess_test::DeleteKeyTree(HKEY_CURRENT_USER, kMakerKey)); }
  void TearDown() override { tess_test::DeleteKeyTree(HKEY_CURRENT_USER, kMakerKey); }
};

// StartTracking sets the state and IniLocalURL to "TRUE". The first tick turns both to "FALSE" and
// writes the browser's address to LocalURL, and later ticks rewrite only LocalURL. Closing empties
// both values to zero bytes and marks the control as closing.
TEST_F(PageTrackingTest, OnePageVisit) {
  HostBrowser browser(L"http://shop.example/checkout.html");
  auto control = std::make_unique<ControlState>();
  control->OnWindowCreated(&browser);
  PageTracking panel;
  // Before StartTracking the panel's state is the empty string.
  EXPECT_EQ("", panel.state());

  panel.StartTracking();
  EXPECT_EQ("TRUE", panel.state());
  EXPECT_EQ("TRUE", IniLocalURL());
  EXPECT_EQ("<missing>", LocalURL());

  EXPECT_TRUE(panel.TrackingTick());
  EXPECT_EQ("FALSE", panel.state());
  EXPECT_EQ("FALSE", IniLocalURL());
  EXPECT_EQ("http://shop.example/checkout.html", LocalURL());

  browser.set_address(L"http://shop.example/done.html");
  ASSERT_TRUE(tess::WriteRegText(HKEY_CURRENT_USER, kBaseKey, "IniLocalURL", "left alone"));
  EXPECT_TRUE(panel.TrackingTick());
  EXPECT_EQ("FALSE", panel.state());
  EXPECT_EQ("left alone", IniLocalURL()) << "only the first tick writes IniLocalURL";
  EXPECT_EQ("http://shop.example/done.html", LocalURL());
  // One address request per tick: two ticks, two requests.
  EXPECT_EQ(2, browser.address_calls());

  control->ClearTrackingValues();
  EXPECT_TRUE(control->closing());
  EXPECT_EQ("0 bytes", EmptyValueBytes(kBaseKey, "IniLocalURL"));
  EXPECT_EQ("0 bytes", EmptyValueBytes(kInfoKeyPath, "LocalURL"));

  // Closed: a tick writes nothing and tells the panel to stop.
  EXPECT_FALSE(panel.TrackingTick());
  // The tick on the closed control asked the browser for nothing, so the count is unchanged.
  EXPECT_EQ(2, browser.address_calls());
  EXPECT_EQ("", LocalURL());
}

// Only the first ClearTrackingValues writes; the second call and the destructor leave the values
// written in between untouched.
TEST_F(PageTrackingTest, ClosingTwiceWritesOnce) {
  HostBrowser browser(L"http://shop.example/");
  auto control = std::make_unique<ControlState>();
  control->OnWindowCreated(&browser);
  PageTracking panel;
  panel.StartTracking();
  ASSERT_TRUE(panel.TrackingTick());
  control->ClearTrackingValues();  // the window is destroyed
  ASSERT_TRUE(tess::WriteRegText(HKEY_CURRENT_USER, kBaseKey, "IniLocalURL", "TRUE"));
  ASSERT_TRUE(tess::WriteRegText(HKEY_CURRENT_USER, kInfoKeyPath, "LocalURL", "http://other.example/"));
  control->ClearTrackingValues();  // closed again
  control.reset();                 // and the object deleted
  EXPECT_EQ("TRUE", IniLocalURL());
  EXPECT_EQ("http://other.example/", LocalURL());
}

// Deleting a control that still has its window clears both values, just as closing would.
TEST_F(PageTrackingTest, DeletingAnOpenControlClearsTheValues) {
  HostBrowser browser(L"http://shop.example/");
  auto control = std::make_unique<ControlState>();
  control->OnWindowCreated(&browser);
  PageTracking panel;
  panel.StartTracking();
  ASSERT_TRUE(panel.TrackingTick());
  control.reset();
  EXPECT_EQ("", IniLocalURL());
  EXPECT_EQ("", LocalURL());
}

// Clearing only empties values in keys that already exist. With no keys nothing is created; with
// only the base key, IniLocalURL becomes empty there and the Info key is still not created.
TEST_F(PageTrackingTest, ClearingCreatesNoKey) {
  const struct {
    const char* label;
    bool base_exists;
  } cases[] = {{"no keys", false}, {"base key only", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(tess_test::DeleteKeyTree(HKEY_CURRENT_USER, kMakerKey));
    if (c.base_exists) {
      ASSERT_TRUE(tess::WriteRegText(HKEY_CURRENT_USER, kBaseKey, "InstallDir", "C:\\x"));
    }
    ControlState control;
    control.OnWindowCreated(nullptr);
    control.ClearTrackingValues();
    EXPECT_EQ(c.base_exists, tess_test::KeyExists(HKEY_CURRENT_USER, kBaseKey));
    EXPECT_EQ(c.base_exists ? "" : "<missing>", IniLocalURL());
    EXPECT_FALSE(tess_test::KeyExists(HKEY_CURRENT_USER, kInfoKeyPath));
  }
}

// A control on which OnWindowCreated was never called writes nothing when it is destroyed.
TEST_F(PageTrackingTest, ControlThatNeverHadAWindowClearsNothing) {
  ASSERT_TRUE(tess::WriteRegText(HKEY_CURRENT_USER, kBaseKey, "IniLocalURL", "FALSE"));
  ASSERT_TRUE(tess::WriteRegText(HKEY_CURRENT_USER, kInfoKeyPath, "LocalURL", "http://open.example/"));
  { ControlState never_shown; }
  EXPECT_EQ("FALSE", IniLocalURL());
  EXPECT_EQ("http://open.example/", LocalURL());
}

// A second OnWindowCreated reopens the closed control and drops its reference to the first
// browser, leaving only the test's own. The new browser's address is then the one recorded.
TEST_F(PageTrackingTest, NewWindowTracksAndClearsAgain) {
  HostBrowser first(L"http://one.example/");
  HostBrowser second(L"http://two.example/");
  ControlState control;
  control.OnWindowCreated(&first);
  control.ClearTrackingValues();
  control.OnWindowCreated(&second);
  EXPECT_FALSE(control.closing());
  EXPECT_EQ(1u, first.refs()) << "the earlier browser is released";
  PageTracking panel;
  panel.StartTracking();
  ASSERT_TRUE(panel.TrackingTick());
  EXPECT_EQ("http://two.example/", LocalURL());
  control.ClearTrackingValues();
  EXPECT_EQ("", IniLocalURL());
  EXPECT_EQ("", LocalURL());
}

// With no browser, or with one whose address request fails, the tick still returns true and moves
// the state to "FALSE", but LocalURL keeps what it held before, stale or missing. A failed request
// still counts as one call.
TEST_F(PageTrackingTest, TickWithoutAPageAddressLeavesLocalURL) {
  const struct {
    const char* label;
    bool has_browser;
    HRESULT failure;
    const char* stale;  // LocalURL before the tick, nullptr: none
  } cases[] = {
      {"no browser", false, S_OK, nullptr},
      {"no browser, value from before", false, S_OK, "http://before.example/"},
      {"browser cannot tell", true, E_FAIL, nullptr},
      {"browser cannot tell, value from before", true, E_NOINTERFACE, "http://before.example/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(tess_test::DeleteKeyTree(HKEY_CURRENT_USER, kMakerKey));
    if (c.stale) {
      ASSERT_TRUE(tess::WriteRegText(HKEY_CURRENT_USER, kInfoKeyPath, "LocalURL", c.stale));
    }
    HostBrowser browser(L"http://never.example/");
    browser.set_failure(c.failure);
    ControlState control;
    control.OnWindowCreated(c.has_browser ? &browser : nullptr);
    PageTracking panel;
    panel.StartTracking();
    EXPECT_TRUE(panel.TrackingTick()) << "the timer keeps running";
    EXPECT_EQ("FALSE", panel.state());
    EXPECT_EQ("FALSE", IniLocalURL());
    EXPECT_EQ(c.stale ? c.stale : "<missing>", LocalURL());
    EXPECT_EQ(c.has_browser ? 1 : 0, browser.address_calls());
  }
}

// A tick without StartTracking still records the address. An empty address is stored as an empty
// value of zero bytes, with no terminator.
TEST_F(PageTrackingTest, EmptyAddressIsWrittenEmpty) {
  HostBrowser browser(L"");
  ControlState control;
  control.OnWindowCreated(&browser);
  PageTracking panel;
  ASSERT_TRUE(panel.TrackingTick());
  EXPECT_EQ("0 bytes", EmptyValueBytes(kInfoKeyPath, "LocalURL"));
  EXPECT_EQ("<missing>", IniLocalURL()) << "a tick before start-up changes no tracking state";
  EXPECT_EQ("", panel.state());
}

// LocalURL holds the address exactly: in the code page when every character
// has a form there, else with the others percent-encoded, never a "best fit".
TEST_F(PageTrackingTest, AddressesAreRecordedWithoutLoss) {
  // The expected bytes assume code page 1252, where é is the single byte 0xE9.
  ASSERT_EQ(1252u, GetACP()) << "the rows below are written for the Western code page of the tests' prefix";
  const struct {
    std::wstring address;
    const char* recorded;
  } cases[] = {
      {L"http://shop.example/checkout.html", "http://shop.example/checkout.html"},
      {L"http://shop.example/caf\u00E9.html", "http://shop.example/caf\xE9.html"},
      {L"https://www.z\u014Dkra.com/", "https://www.z%C5%8Dkra.com/"},
      {L"https://www.zokra.com\u4E2D.evil.example/", "https://www.zokra.com%E4%B8%AD.evil.example/"},
      {std::wstring(L"http://shop.example/\0x", 22), "http://shop.example/%00x"},
  };
  for (const auto& c : cases) {
    HostBrowser browser(c.address);
    ControlState control;
    control.OnWindowCreated(&browser);
    PageTracking panel;
    ASSERT_TRUE(panel.TrackingTick()) << c.recorded;
    EXPECT_EQ(c.recorded, LocalURL()) << c.recorded;
  }
}

// Panels act through the current control, the one constructed last, and not through the one they
// started with: the first panel's tick reads the second browser.
TEST_F(PageTrackingTest, PanelsWorkThroughTheControlConstructedLast) {
  HostBrowser first_browser(L"http://first.example/");
  HostBrowser second_browser(L"http://second.example/");
  auto first = std::make_unique<ControlState>();
  first->OnWindowCreated(&first_browser);
  PageTracking first_panel;
  first_panel.StartTracking();
  auto second = std::make_unique<ControlState>();
  second->OnWindowCreated(&second_browser);
  EXPECT_EQ(second.get(), ControlState::Current());

  ASSERT_TRUE(first_panel.TrackingTick());
  EXPECT_EQ("http://second.example/", LocalURL()) << "the current control's browser";
  EXPECT_EQ(0, first_browser.address_calls());

  // The current control closing stops every panel's tracking.
  second->ClearTrackingValues();
  // Once the current control is closed, every panel's tick returns false. A new panel's
  // StartTracking still sets its own state to "TRUE" but writes no IniLocalURL.
  EXPECT_FALSE(first_panel.TrackingTick());
  PageTracking late_panel;
  ASSERT_TRUE(tess::WriteRegText(HKEY_CURRENT_USER, kBaseKey, "IniLocalURL", "unchanged"));
  late_panel.StartTracking();
  EXPECT_EQ("TRUE", late_panel.state());
  EXPECT_EQ("unchanged", IniLocalURL());

  // Once deleted, the current control is not reached any more.
  second.reset();
  // Deleting the current control leaves none current; the earlier control does not take its place.
  EXPECT_EQ(nullptr, ControlState::Current());
  EXPECT_FALSE(first_panel.TrackingTick());
  EXPECT_EQ(1u, second_browser.refs()) << "the deleted control released its browser";

  // The first control still clears its own values when it closes.
  first->ClearTrackingValues();
  // The first control was never closed, so its own ClearTrackingValues still empties both values.
  EXPECT_EQ("", IniLocalURL());
  EXPECT_EQ("", LocalURL());
  first.reset();
  // Deleting it dropped its browser reference, leaving only the test's own.
  EXPECT_EQ(1u, first_browser.refs());
}

// Deleting a control other than the current one leaves the current pointer on the one constructed
// last.
TEST_F(PageTrackingTest, DeletingAnEarlierControlKeepsTheCurrentOne) {
  auto first = std::make_unique<ControlState>();
  ControlState second;
  first.reset();
  EXPECT_EQ(&second, ControlState::Current());
}

// With the maker key volatile, the base and Info keys cannot be created. The tick still succeeds
// and changes the state, and neither key appears.
TEST_F(PageTrackingTest, KeysThatCannotBeCreatedAreSkipped) {
  MakeVolatile(kMakerKey);
  HostBrowser browser(L"http://shop.example/");
  ControlState control;
  control.OnWindowCreated(&browser);
  PageTracking panel;
  panel.StartTracking();
  EXPECT_TRUE(panel.TrackingTick());
  EXPECT_EQ("FALSE", panel.state());
  EXPECT_FALSE(tess_test::KeyExists(HKEY_CURRENT_USER, kBaseKey));
  EXPECT_FALSE(tess_test::KeyExists(HKEY_CURRENT_USER, kInfoKeyPath));
}

// InstallDir is stored as REG_SZ: the path's 40 characters take 41 bytes with the terminator,
// while "" takes 0 bytes and has none.
TEST_F(PageTrackingTest, InstallDirIsWrittenAsGivenEvenEmpty) {
  const struct {
    const char* dir;
    size_t bytes;
  } cases[] = {{"C:\\Program Files\\ZOKRA\\Tessarin Suite VT", 41}, {"", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.dir + "\"");
    tess::control::WriteInstallDir(c.dir);
    std::string bytes;
    DWORD type = 0;
    ASSERT_TRUE(tess_test::ReadRawValue(HKEY_CURRENT_USER, kBaseKey, "InstallDir", &bytes, &type));
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
    EXPECT_EQ(c.bytes, bytes.size());
    EXPECT_EQ(c.dir, tess::RegText(HKEY_CURRENT_USER, kBaseKey, "InstallDir"));
  }
  ASSERT_TRUE(tess_test::DeleteKeyTree(HKEY_CURRENT_USER, kMakerKey));
  // With the maker key volatile, the write is skipped and the base key is not created.
  MakeVolatile(kMakerKey);
  tess::control::WriteInstallDir("C:\\x");
  EXPECT_FALSE(tess_test::KeyExists(HKEY_CURRENT_USER, kBaseKey));
}

}  // namespace
