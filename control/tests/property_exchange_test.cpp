// The persisted properties: a host's <param> list (through the host's own
// IPropertyBag) and a saved stream, against the settings table written out in
// expected_settings.h.
#include <gtest/gtest.h>
#include <windows.h>
#include <objidl.h>
#include <oleauto.h>

#include <memory>
#include <string>
#include <vector>

#include "control_state.h"
#include "expected_settings.h"
#include "host_param_bag.h"
#include "property_bag_exchange.h"
#include "property_exchange.h"
#include "property_set.h"
#include "property_table.h"
#include "scoped_handle.h"
#include "stream_exchange.h"

namespace {

using tess::control::ControlState;
using tess::control::ExchangePersistedState;
using tess::control::FindByDispid;
using tess::control::Prop;
using tess::control::Properties;
using tess::control::PropertyBagExchange;
using tess::control::PropertyInfo;
using tess::control::PropertyValues;
using tess::control::StreamExchange;
using tess_test::ExpectedSetting;
using tess_test::HostParamBag;
using tess_test::kExpectedExchangeOrder;
using tess_test::kExpectedSettings;

// The property a row of the expected table is fed by, as the code sees it.
Prop PropOf(const ExpectedSetting& row) {
  // A dispid that FindByDispid does not know falls back to sAppClassInfo instead of a null
  // dereference.
  const PropertyInfo* info = FindByDispid(row.dispid);
  return info ? info->prop : Prop::sAppClassInfo;
}

// The load reads and the save writes names in this order: "_Version" first, then each name of
// kExpectedExchangeOrder.
std::vector<std::string> ExpectedBagNames() {
  std::vector<std::string> names = {"_Version"};
  for (const char* name : kExpectedExchangeOrder) names.push_back(name);
  return names;
}

// Every property set to a text of its own.
PropertyValues DistinctValues(const std::string& tag) {
  // Each value is tag + "-" + persisted name, for example "before-sURL", so every property holds a
  // different text and any swap is visible.
  PropertyValues values;
  for (const ExpectedSetting& row : kExpectedSettings)
    values[tess::control::IndexOf(PropOf(row))] = tag + "-" + row.persisted_name;
  return values;
}

bool LoadBag(HostParamBag& bag) {
  // Mode::kLoad moves values from the bag into the shared Properties() set, and the result is
  // whatever ExchangePersistedState reports.
  PropertyBagExchange px(&bag, nullptr, PropertyBagExchange::Mode::kLoad);
  return ExchangePersistedState(px, Properties());
}

bool SaveBag(HostParamBag& bag) {
  PropertyBagExchange px(&bag, nullptr, PropertyBagExchange::Mode::kSave);
  return ExchangePersistedState(px, Properties());
}

// A fresh stream in memory, owned by `stream`.
void NewStream(tess::ComPtr<IStream>& stream) {
  // Passing a null HGLOBAL lets the call allocate fresh memory, and TRUE frees that memory when
  // the stream is released.
  EXPECT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, stream.receive()));
}

void Rewind(IStream* stream) {
  LARGE_INTEGER zero = {};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
}

// The size comes from Stat. The stream is rewound before the read and again afterwards, so a
// caller can load from byte 0 straight away. The buffer is trimmed to the bytes actually read.
std::string StreamBytes(IStream* stream) {
  STATSTG stat = {};
  stream->Stat(&stat, STATFLAG_NONAME);
  std::string bytes(static_cast<size_t>(stat.cbSize.QuadPart), '\0');
  Rewind(stream);
  ULONG got = 0;
  if (!bytes.empty()) stream->Read(&bytes[0], static_cast<ULONG>(bytes.size()), &got);
  bytes.resize(got);
  Rewind(stream);
  return bytes;
}

// A stream in memory holding `bytes`, positioned at its start.
void StreamOf(const std::string& bytes, tess::ComPtr<IStream>& stream) {
  NewStream(stream);
  ULONG written = 0;
  // An empty text writes nothing, which leaves an empty stream for the "empty" case.
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  Rewind(stream.get());
}

class PropertyExchangeTest : public ::testing::Test {
 protected:
  // Each test starts with a newly constructed control and so with an emptied shared property set.
  // NewControl() gives the same clean start in the middle of a test.
  void SetUp() override { control_ = std::make_unique<ControlState>(); }
  void NewControl() { control_ = std::make_unique<ControlState>(); }
  std::unique_ptr<ControlState> control_;
};

// Even an empty bag is asked for every name: the load queries "_Version" and then each persisted
// name in exchange order, and the bag records each read.
TEST_F(PropertyExchangeTest, LoadAsksTheHostForEveryNameInThePersistedOrder) {
  HostParamBag bag;
  ASSERT_TRUE(LoadBag(bag));
  EXPECT_EQ(ExpectedBagNames(), bag.reads());
}

// Each persisted name carries a text built from that name, so a parameter routed to the wrong
// property shows as a mismatched text for that row.
TEST_F(PropertyExchangeTest, EachParameterFeedsItsProperty) {
  HostParamBag bag;
  for (const ExpectedSetting& row : kExpectedSettings)
    bag.Add(row.persisted_name, std::string("value of ") + row.persisted_name);
  ASSERT_TRUE(LoadBag(bag));
  for (const ExpectedSetting& row : kExpectedSettings)
    EXPECT_EQ(std::string("value of ") + row.persisted_name, Properties().Get(PropOf(row)))
        << row.property_name;
}

// A save writes the version stamp as a VT_I4 long of 0x00010000 ahead of every setting, and writes
// each setting as VT_BSTR text. With DistinctValues("saved") the sURL row must read back
// "saved-sURL".
TEST_F(PropertyExchangeTest, SaveWritesTheVersionStampAndEveryPropertyInOrder) {
  Properties().Assign(DistinctValues("saved"));
  HostParamBag bag;
  ASSERT_TRUE(SaveBag(bag));
  EXPECT_EQ(ExpectedBagNames(), bag.writes());
  EXPECT_EQ(static_cast<VARTYPE>(VT_I4), bag.Type("_Version"));
  EXPECT_EQ(0x00010000, bag.Long("_Version")) << "version 1.0";
  for (const ExpectedSetting& row : kExpectedSettings) {
    EXPECT_EQ(static_cast<VARTYPE>(VT_BSTR), bag.Type(row.persisted_name)) << row.persisted_name;
    EXPECT_EQ(std::string("saved-") + row.persisted_name, bag.Text(row.persisted_name)) << row.persisted_name;
  }
}

// A name absent from the bag leaves its property at the "before-" value. A name present with an
// empty text replaces the property with "", so a load treats absence and emptiness differently.
TEST_F(PropertyExchangeTest, MissingParameterKeepsTheCurrentValue) {
  Properties().Assign(DistinctValues("before"));
  HostParamBag bag;
  bag.Add("sURL", "http://update.example/");
  bag.Add("sShow", "");  // given empty: replaces
  ASSERT_TRUE(LoadBag(bag));
  for (const ExpectedSetting& row : kExpectedSettings) {
    std::string want = std::string("before-") + row.persisted_name;
    if (std::string(row.persisted_name) == "sURL") want = "http://update.example/";
    if (std::string(row.persisted_name) == "sShow") want = "";
    EXPECT_EQ(want, Properties().Get(PropOf(row))) << row.persisted_name;
  }
}

// Properties() is one set shared by every ControlState in the process. Constructing the second
// control clears what the first page loaded, so sLan reads "" afterwards even though only sURL was
// given again.
TEST_F(PropertyExchangeTest, EachControlConstructionEmptiesTheSharedSet) {
  HostParamBag first_page;
  first_page.Add("sURL", "http://first.example/");
  first_page.Add("sLan", "KOR");
  ASSERT_TRUE(LoadBag(first_page));
  ControlState second;  // a second control in the same process
  for (const auto& text : Properties().Snapshot()) EXPECT_EQ("", text);
  HostParamBag second_page;
  second_page.Add("sURL", "http://second.example/");
  ASSERT_TRUE(LoadBag(second_page));
  EXPECT_EQ("http://second.example/", Properties().Get(Prop::sURL));
  EXPECT_EQ("", Properties().Get(Prop::sLan)) << "the last control's page owns the set";
}

// The stamp's value never changes the outcome: 1.0, 2.0, 0.1, no stamp, and a stamp given as text
// all load sURL. sAppClassInfo is included to show that loading still reaches that row.
TEST_F(PropertyExchangeTest, AnyVersionStampLoadsTheSameWay) {
  const struct {
    const char* label;
    bool present;
    bool as_text;
    LONG version;
  } cases[] = {
      {"1.0", true, false, 0x00010000}, {"2.0", true, false, 0x00020000}, {"0.1", true, false, 1},
      {"missing", false, false, 0},     {"text", true, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh control per case empties the shared set, so one case's values cannot leak into the
    // next.
    NewControl();
    HostParamBag bag;
    if (c.present && c.as_text) bag.Add("_Version", "one point oh");
    if (c.present && !c.as_text) bag.AddLong("_Version", c.version);
    bag.Add("sURL", "http://update.example/");
    bag.Add("sAppClassInfo", "last");
    EXPECT_TRUE(LoadBag(bag));
    EXPECT_EQ("http://update.example/", Properties().Get(Prop::sURL));
    EXPECT_EQ("last", Properties().Get(Prop::sAppClassInfo));
  }
}

// Wide parameter text is converted to the ANSI code page. An embedded NUL ends the text, so
// "abc\0def" loads as "abc". A character the code page cannot hold leaves the property "" rather
// than a best-fit letter or "?". A VT_I4 of 30 is loaded as the decimal text "30".
TEST_F(PropertyExchangeTest, ParameterValuesBecomeAnsiText) {
  const struct {
    const char* label;
    std::wstring wide;
    std::string want;
  } cases[] = {
      {"plain", L"http://update.example/?a=1&b=2", "http://update.example/?a=1&b=2"},
      {"empty", L"", ""},
      {"embedded NUL ends the text", std::wstring(L"abc\0def", 7), "abc"},
      {"long", std::wstring(2000, L'w'), std::string(2000, 'w')},
      // The tests' prefix runs on the Western code page (1252).
      {"a letter of the code page", L"caf\u00E9", "caf\xE9"},
      {"a letter the code page lacks: not loaded, never its best fit", L"http://update.z\u014Dkra.example/", ""},
      {"a character the code page lacks: not loaded, never \"?\"", L"http://a.example\u4E2D.evil.example/", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    NewControl();
    HostParamBag bag;
    bag.AddWide("sCompany", c.wide);
    ASSERT_TRUE(LoadBag(bag));
    EXPECT_EQ(c.want, Properties().Get(Prop::sCompany));
  }
  NewControl();
  HostParamBag numbers;
  numbers.AddLong("sSpyTime", 30);  // a host may hand over a number
  ASSERT_TRUE(LoadBag(numbers));
  EXPECT_EQ("30", Properties().Get(Prop::sSpyTime));
}

// FailWritesFrom(n) makes the bag refuse write n (counting from zero) and every later one.
// Expecting n + 1 recorded writes means the save stops at the first refusal. For n = 1, "_Version"
// is written, the first setting fails, and two writes are recorded.
TEST_F(PropertyExchangeTest, FailedSaveIsReported) {
  Properties().Assign(DistinctValues("x"));
  const size_t fail_from[] = {0, 1, 30};
  for (size_t n : fail_from) {
    HostParamBag bag;
    bag.FailWritesFrom(n);
    EXPECT_FALSE(SaveBag(bag)) << "writes failing from " << n;
    EXPECT_EQ(n + 1, bag.writes().size()) << "nothing is written after the first failure";
  }
}

// The optional callback runs right after the version stamp and before the settings, so "_ExtentX"
// and "_ExtentY" land at positions 1 and 2 of the expected write order.
TEST_F(PropertyExchangeTest, FrameworkPropertiesSitBetweenVersionAndSettings) {
  Properties().Assign(DistinctValues("f"));
  std::int32_t extent_x = 5080, extent_y = 2646;
  auto framework = [&](tess::control::PropExchange& px) {
    px.ExchangeLong("_ExtentX", &extent_x);
    px.ExchangeLong("_ExtentY", &extent_y);
  };
  HostParamBag bag;
  PropertyBagExchange save(&bag, nullptr, PropertyBagExchange::Mode::kSave);
  ASSERT_TRUE(ExchangePersistedState(save, Properties(), framework));
  std::vector<std::string> want = ExpectedBagNames();
  want.insert(want.begin() + 1, {"_ExtentX", "_ExtentY"});
  EXPECT_EQ(want, bag.writes());

  // Through a stream the same sequence comes back.
  tess::ComPtr<IStream> stream;
  NewStream(stream);
  StreamExchange out(stream.get(), StreamExchange::Mode::kSave);
  ASSERT_TRUE(ExchangePersistedState(out, Properties(), framework));
  // The load must start at byte 0, because the save left the stream positioned at its end.
  Rewind(stream.get());
  const PropertyValues saved = Properties().Snapshot();
  NewControl();
  // Zeroing the extents and replacing the control means 5080, 2646 and the snapshot can only have
  // come from the stream.
  extent_x = extent_y = 0;
  StreamExchange in(stream.get(), StreamExchange::Mode::kLoad);
  ASSERT_TRUE(ExchangePersistedState(in, Properties(), framework));
  EXPECT_EQ(5080, extent_x);
  EXPECT_EQ(2646, extent_y);
  EXPECT_EQ(saved, Properties().Snapshot());
}

// A stream save reproduces exactly the values a page load produced. The byte checks below fix the
// layout: a 4-byte version, then for each setting a 4-byte little-endian count followed by the
// text without a terminator.
TEST_F(PropertyExchangeTest, PageParametersAndSavedStreamLoadTheSameWay) {
  HostParamBag page;
  for (const ExpectedSetting& row : kExpectedSettings)
    page.Add(row.persisted_name, std::string("page ") + row.persisted_name);
  ASSERT_TRUE(LoadBag(page));
  const PropertyValues from_page = Properties().Snapshot();

  tess::ComPtr<IStream> stream;
  NewStream(stream);
  StreamExchange save(stream.get(), StreamExchange::Mode::kSave);
  ASSERT_TRUE(ExchangePersistedState(save, Properties()));
  const std::string bytes = StreamBytes(stream.get());
  // Version stamp 1.0 first, then sWEB (exchange position 1) as count + text.
  const std::string web = "page sWEB";
  // "page sWEB" is 9 bytes long, so at least 8 + 9 = 17 bytes are needed before the substr calls
  // below can be compared.
  ASSERT_GE(bytes.size(), 8 + web.size());
  EXPECT_EQ(std::string("\x00\x00\x01\x00", 4), bytes.substr(0, 4));
  // A count of 9 fits in one byte, so the four count bytes are 9, 0, 0, 0.
  EXPECT_EQ(std::string(1, static_cast<char>(web.size())) + std::string(3, '\0'), bytes.substr(4, 4));
  EXPECT_EQ(web, bytes.substr(8, web.size()));

  NewControl();
  StreamExchange load(stream.get(), StreamExchange::Mode::kLoad);
  ASSERT_TRUE(ExchangePersistedState(load, Properties()));
  EXPECT_EQ(from_page, Properties().Snapshot());
}

// Each damaged stream must make the load return false and set Failed(). The "current" values must
// also survive untouched, so a load must not change any property unless the whole stream reads
// correctly.
TEST_F(PropertyExchangeTest, BrokenStreamChangesNothing) {
  Properties().Assign(DistinctValues("good"));
  tess::ComPtr<IStream> saved;
  NewStream(saved);
  StreamExchange save(saved.get(), StreamExchange::Mode::kSave);
  ASSERT_TRUE(ExchangePersistedState(save, Properties()));
  const std::string whole = StreamBytes(saved.get());

  Properties().Assign(DistinctValues("current"));
  const PropertyValues current = Properties().Snapshot();
  // The version stamp is followed by a count of 0xFFFFFFFF, far more bytes than the stream holds.
  const std::string huge_count = std::string("\x00\x00\x01\x00", 4) + std::string("\xff\xff\xff\xff", 4);
  // Read little-endian, this count is 0x00100001, one byte past 1 MB.
  const std::string over_limit = std::string("\x00\x00\x01\x00", 4) + std::string("\x01\x00\x10\x00", 4);
  const struct {
    const char* label;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"part of the version stamp", whole.substr(0, 3)},
      {"version stamp only", whole.substr(0, 4)},
      {"cut inside a count", whole.substr(0, 6)},
      {"cut inside a text", whole.substr(0, 10)},
      {"last byte missing", whole.substr(0, whole.size() - 1)},
      {"count of 4 GB", huge_count},
      {"count just over 1 MB", over_limit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    tess::ComPtr<IStream> stream;
    StreamOf(c.bytes, stream);
    StreamExchange load(stream.get(), StreamExchange::Mode::kLoad);
    EXPECT_FALSE(ExchangePersistedState(load, Properties()));
    EXPECT_TRUE(load.Failed());
    EXPECT_EQ(current, Properties().Snapshot());
  }
  // After all the rejected streams, the complete saved bytes still load and restore the "good"
  // values, so the failures above came from the damage rather than from the format.
  tess::ComPtr<IStream> stream;
    StreamOf(whole, stream);
  StreamExchange load(stream.get(), StreamExchange::Mode::kLoad);
  EXPECT_TRUE(ExchangePersistedState(load, Properties()));
  EXPECT_EQ(DistinctValues("good"), Properties().Snapshot());
}

// With no bag or no stream, the exchange fails in both modes and the previous values are kept.
TEST_F(PropertyExchangeTest, NoMediumIsAFailedExchange) {
  Properties().Assign(DistinctValues("kept"));
  PropertyBagExchange no_bag(nullptr, nullptr, PropertyBagExchange::Mode::kLoad);
  EXPECT_FALSE(ExchangePersistedState(no_bag, Properties()));
  StreamExchange no_stream(nullptr, StreamExchange::Mode::kLoad);
  EXPECT_FALSE(ExchangePersistedState(no_stream, Properties()));
  EXPECT_EQ(DistinctValues("kept"), Properties().Snapshot());
}

}  // namespace
