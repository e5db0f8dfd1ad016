// SarvikVT.OCX as a COM client meets it, through the registered server:
// creation by class identifier and by ProgID, the type information, the
// safety answers, the dispatch interface, both persistence interfaces, and the
// two methods against the keeper double and the install directory.
#include <gtest/gtest.h>
#include <windows.h>
#include <exdisp.h>
#include <objsafe.h>
#include <olectl.h>
#include <ocidl.h>

#include <memory>
#include <string>
#include <vector>

#include "browser_site.h"
#include "debug_capture.h"
#include "expected_settings.h"
#include "fixtures.h"
#include "host_browser.h"
#include "host_param_bag.h"
#include "install_fixture.h"
#include "registry_text.h"
#include "scoped_handle.h"
#include "suite_registry.h"

namespace {

// The identifiers as the pages and clients know them, written out here.
const CLSID kControlClsid = {0x6C46D0C1, 0x1B3C, 0x4D1E, {0xAB, 0x6C, 0x3A, 0xDE, 0xA4, 0xD8, 0x63, 0x46}};
// The property page's class. GetPages must list exactly this class, and it must also be creatable
// on its own.
const CLSID kPageClsid = {0xFB84EAAF, 0x3659, 0x4AF6, {0xA7, 0x96, 0x15, 0xF4, 0x49, 0xA9, 0x77, 0x3B}};
// The control's own dispatch interface. QueryInterface must answer it, and the type information
// must describe it as a hidden dispinterface.
const IID kDispatchIid = {0x0AAE3ADD, 0xCCB4, 0x4123, {0xB1, 0xD4, 0xE1, 0xFA, 0xA1, 0x60, 0xA5, 0x16}};
// The default source interface. IProvideClassInfo2 reports it, and FindConnectionPoint must find
// it even though the event set has no members.
const IID kEventsIid = {0xE5C28B6A, 0xD942, 0x470E, {0xA4, 0x02, 0x9D, 0x26, 0x1E, 0x8C, 0x20, 0xA5}};
// Policy key for the page origins that the methods accept, one numbered value per origin.
// ControlMethods writes a single origin under value "1".
constexpr char kOriginsPolicy[] = "SOFTWARE\\Policies\\ZOKRA\\Tessarin Suite VT\\ControlOrigins";

// Enters a single-threaded apartment once for the whole test program, before any test creates a
// control, and leaves it after the last test. gtest runs it because of the global-environment
// registration below.
class ComApartment : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
  void TearDown() override { CoUninitialize(); }
};
::testing::Environment* const kApartment = ::testing::AddGlobalTestEnvironment(new ComApartment);

// Creates an in-process instance and asks for riid directly. It requires exactly S_OK, not just
// any success code, and a non-null pointer.
template <typename T>
void Create(const CLSID& clsid, REFIID riid, tess::ComPtr<T>* out) {
  ASSERT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, riid, out->receive_void()));
  ASSERT_TRUE(*out);
}

// Asks an existing object for another interface and requires exactly S_OK.
template <typename T, typename U>
void Query(U* from, REFIID riid, tess::ComPtr<T>* out) {
  ASSERT_EQ(S_OK, from->QueryInterface(riid, out->receive_void()));
}

// Widens each byte to a wide character. This holds only for ASCII text, such as the property and
// method names used here.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Invokes one member with either no argument or a single argument. For a property put, that
// argument is also named DISPID_PROPERTYPUT, which is how IDispatch marks the value being
// assigned.
HRESULT Call(IDispatch* dispatch, DISPID id, WORD flags, VARIANT* result, VARIANT* argument = nullptr) {
  DISPPARAMS params{};
  DISPID put = DISPID_PROPERTYPUT;
  if (argument) {
    params.cArgs = 1;
    params.rgvarg = argument;
    // Only a put names its argument. A method call passes it by position, so KillAgent with one
    // extra argument reaches the control's argument-count check.
    if (flags & DISPATCH_PROPERTYPUT) {
      params.cNamedArgs = 1;
      params.rgdispidNamedArgs = &put;
    }
  }
  // No exception information or argument-error index is requested, so callers see only the
  // HRESULT.
  return dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, nullptr, nullptr);
}

// Two routes lead to the control: the ProgID resolved to a class id, and the class id itself. Both
// must produce the same object shape: dispatch by IID, hidden dispatch type information, the
// coclass flagged as a control, an advisable event point and fixed miscellaneous status bits.
TEST(ComClient, CreatedByClassIdAndProgIdWithItsTypeInformation) {
  CLSID from_prog_id{};
  ASSERT_EQ(S_OK, CLSIDFromProgID(L"SARVIKVT.SarvikVTCtrl.1", &from_prog_id));
  EXPECT_TRUE(IsEqualCLSID(kControlClsid, from_prog_id));
  // The loop body runs once for each route, so the ProgID lookup and the class registration are
  // both exercised end to end.
  const CLSID* const clsids[] = {&kControlClsid, &from_prog_id};
  for (const CLSID* clsid : clsids) {
    tess::ComPtr<IDispatch> control;
    Create(*clsid, IID_IDispatch, &control);
    tess::ComPtr<IDispatch> by_iid;
    EXPECT_EQ(S_OK, control->QueryInterface(kDispatchIid, by_iid.receive_void()));

    tess::ComPtr<ITypeInfo> info;
    ASSERT_EQ(S_OK, control->GetTypeInfo(0, LOCALE_USER_DEFAULT, info.receive()));
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(S_OK, info->GetTypeAttr(&attr));
    EXPECT_TRUE(IsEqualIID(kDispatchIid, attr->guid));
    EXPECT_EQ(TKIND_DISPATCH, attr->typekind);
    EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FHIDDEN);
    // The 53 properties match the 53 entries of kExpectedSettings, which hold dispids 1 to 53. The
    // two functions are dispids 54 and 55.
    EXPECT_EQ(53, attr->cVars);   // the properties
    EXPECT_EQ(2, attr->cFuncs);   // Uninstall, KillAgent
    // The attribute block belongs to the type information and must be handed back to it before the
    // pointer is reused below.
    info->ReleaseTypeAttr(attr);

    tess::ComPtr<IProvideClassInfo2> class_info;
    Query(control.get(), IID_IProvideClassInfo2, &class_info);
    GUID events{};
    EXPECT_EQ(S_OK, class_info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &events));
    EXPECT_TRUE(IsEqualIID(kEventsIid, events));
    tess::ComPtr<ITypeInfo> coclass;
    ASSERT_EQ(S_OK, class_info->GetClassInfo(coclass.receive()));
    ASSERT_EQ(S_OK, coclass->GetTypeAttr(&attr));
    EXPECT_TRUE(IsEqualCLSID(kControlClsid, attr->guid));
    EXPECT_EQ(TKIND_COCLASS, attr->typekind);
    EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FCONTROL);
    coclass->ReleaseTypeAttr(attr);

    // The event set is empty, but a container may still advise on it.
    tess::ComPtr<IConnectionPointContainer> points;
    Query(control.get(), IID_IConnectionPointContainer, &points);
    tess::ComPtr<IConnectionPoint> point;
    ASSERT_EQ(S_OK, points->FindConnectionPoint(kEventsIid, point.receive()));
    DWORD cookie = 0;
    // The control itself serves as the sink, because no event will ever be called on it. Unadvise
    // succeeds once, and a second Unadvise of the same cookie must report that no connection is
    // left.
    EXPECT_EQ(S_OK, point->Advise(control.get(), &cookie));
    EXPECT_EQ(S_OK, point->Unadvise(cookie));
    EXPECT_EQ(CONNECT_E_NOCONNECTION, point->Unadvise(cookie));

    tess::ComPtr<IOleObject> object;
    Query(control.get(), IID_IOleObject, &object);
    DWORD misc = 0;
    // The whole value is compared, so any flag added or dropped from the registered status makes
    // the test fail.
    EXPECT_EQ(S_OK, object->GetMiscStatus(DVASPECT_CONTENT, &misc));
    EXPECT_EQ(0x20191u, misc);
  }
}

TEST(ComClient, PropertyPageTitledGeneral) {
  tess::ComPtr<IDispatch> control;
  Create(kControlClsid, IID_IDispatch, &control);
  tess::ComPtr<ISpecifyPropertyPages> specify;
  Query(control.get(), IID_ISpecifyPropertyPages, &specify);
  CAUUID pages{};
  ASSERT_EQ(S_OK, specify->GetPages(&pages));
  ASSERT_EQ(1u, pages.cElems);
  EXPECT_TRUE(IsEqualCLSID(kPageClsid, pages.pElems[0]));
  // GetPages allocates the class array with the COM task allocator, and the caller frees it.
  CoTaskMemFree(pages.pElems);

  tess::ComPtr<IPropertyPage> page;
  Create(kPageClsid, IID_IPropertyPage, &page);
  PROPPAGEINFO info{};
  info.cb = sizeof(info);
  ASSERT_EQ(S_OK, page->GetPageInfo(&info));
  EXPECT_STREQ(L"General", info.pszTitle);
  EXPECT_GT(info.size.cx, info.size.cy);  // 250 by 62 dialog units
  // The title string is also allocated by the page and freed by the caller.
  CoTaskMemFree(info.pszTitle);
}

// The cases expect IDispatch to be marked safe for scripting only and the two persistence
// interfaces safe for data only. Every other interface is refused, whether or not the object
// exposes it.
TEST(ComClient, SafetyAnswers) {
  tess::ComPtr<IObjectSafety> safety;
  Create(kControlClsid, IID_IObjectSafety, &safety);
  const struct {
    const char* name;
    const IID* iid;
    HRESULT hr;
    DWORD enabled;
  } get_cases[] = {
      {"IDispatch", &IID_IDispatch, S_OK, INTERFACESAFE_FOR_UNTRUSTED_CALLER},
      {"IPersistPropertyBag", &IID_IPersistPropertyBag, S_OK, INTERFACESAFE_FOR_UNTRUSTED_DATA},
      {"IPersistStreamInit", &IID_IPersistStreamInit, S_OK, INTERFACESAFE_FOR_UNTRUSTED_DATA},
      {"IPersistStorage (not exposed)", &IID_IPersistStorage, E_NOINTERFACE, 0},
      {"IPersistMemory (not exposed)", &IID_IPersistMemory, E_NOINTERFACE, 0},
      {"IOleObject (exposed, not listed)", &IID_IOleObject, E_NOINTERFACE, 0},
      {"IObjectSafety (exposed, not listed)", &IID_IObjectSafety, E_NOINTERFACE, 0},
      {"IStorage (not exposed)", &IID_IStorage, E_NOINTERFACE, 0},
  };
  // In these cases a setting succeeds only when it asks for exactly the one bit that interface
  // already has, for example 2/2 for a persistence interface. It fails on 3/3 for IDispatch,
  // because data safety is not offered there, and on 1/0, because turning a bit off is refused. A
  // mask of 0 asks nothing and succeeds for any interface, even IStorage.
  const struct {
    const char* name;
    const IID* iid;
    DWORD mask;
    DWORD enabled;
    HRESULT hr;
  } set_cases[] = {
      {"IDispatch 1/1", &IID_IDispatch, 1, 1, S_OK},
      {"IDispatch 3/3", &IID_IDispatch, 3, 3, E_FAIL},
      {"IDispatch 2/2", &IID_IDispatch, 2, 2, E_FAIL},
      {"IDispatch 1/0", &IID_IDispatch, 1, 0, E_FAIL},
      {"IPersistPropertyBag 2/2", &IID_IPersistPropertyBag, 2, 2, S_OK},
      {"IPersistStreamInit 2/2", &IID_IPersistStreamInit, 2, 2, S_OK},
      {"IPersistPropertyBag 1/1", &IID_IPersistPropertyBag, 1, 1, E_FAIL},
      {"IPersistPropertyBag 3/2", &IID_IPersistPropertyBag, 3, 2, E_FAIL},
      {"IPersistMemory 2/2 (not exposed)", &IID_IPersistMemory, 2, 2, E_FAIL},
      {"IOleObject 1/1", &IID_IOleObject, 1, 1, E_FAIL},
      {"IStorage 0/0 (not exposed)", &IID_IStorage, 0, 0, S_OK},
      {"IDispatch 0/0", &IID_IDispatch, 0, 0, S_OK},
  };
  // Twice: the answers do not change after successful or failed settings.
  for (int round = 0; round < 2; ++round) {
    for (const auto& c : get_cases) {
      SCOPED_TRACE(c.name);
      // Both outputs start at 0xFF, so the test sees that the control writes them. Even on
      // E_NOINTERFACE, supported must still read 3 and enabled 0.
      DWORD supported = 0xFF, enabled = 0xFF;
      EXPECT_EQ(c.hr, safety->GetInterfaceSafetyOptions(*c.iid, &supported, &enabled));
      EXPECT_EQ(3u, supported);
      EXPECT_EQ(c.enabled, enabled);
    }
    for (const auto& c : set_cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(c.hr, safety->SetInterfaceSafetyOptions(*c.iid, c.mask, c.enabled));
    }
  }
  DWORD value = 0;
  // A null pointer for either output is refused with E_POINTER.
  EXPECT_EQ(E_POINTER, safety->GetInterfaceSafetyOptions(IID_IDispatch, nullptr, &value));
  EXPECT_EQ(E_POINTER, safety->GetInterfaceSafetyOptions(IID_IDispatch, &value, nullptr));
}

// Each of the 53 settings and the two methods must resolve to its dispid, both as spelled and
// fully upper-cased, so name lookup must ignore letter case. An unknown name gives
// DISP_E_UNKNOWNNAME.
TEST(ComClient, NamesAndDispatchIds) {
  tess::ComPtr<IDispatch> control;
  Create(kControlClsid, IID_IDispatch, &control);
  struct Name {
    std::string name;
    DISPID id;
  };
  std::vector<Name> names;
  for (const auto& s : tess_test::kExpectedSettings) names.push_back({s.property_name, s.dispid});
  names.push_back({"Uninstall", 54});
  names.push_back({"KillAgent", 55});
  ASSERT_EQ(55u, names.size());
  for (const auto& n : names) {
    // The second spelling "x" is only a marker. It is replaced below by the name in upper case, so
    // sShow becomes SSHOW.
    for (std::string spelling : {n.name, std::string("x")}) {
      if (spelling == "x") {  // the same name in other letter case
        spelling = n.name;
        // ASCII lower-case letters sit 32 above their upper-case forms. Characters that are not
        // letters stay unchanged.
        for (char& c : spelling) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
      }
      SCOPED_TRACE(spelling);
      std::wstring wide = Wide(spelling);
      LPOLESTR one = &wide[0];
      DISPID id = 0;
      EXPECT_EQ(S_OK, control->GetIDsOfNames(IID_NULL, &one, 1, LOCALE_USER_DEFAULT, &id));
      EXPECT_EQ(n.id, id);
    }
  }
  std::wstring unknown = L"sNotAProperty";
  LPOLESTR one = &unknown[0];
  DISPID id = 0;
  EXPECT_EQ(DISP_E_UNKNOWNNAME, control->GetIDsOfNames(IID_NULL, &one, 1, LOCALE_USER_DEFAULT, &id));
}

// After a page value is loaded, every property put succeeds and marks the control modified. Yet
// every get returns an empty BSTR, and the loaded sURL still comes out of Save. Script writes
// therefore change nothing but the modified flag.
TEST(ComClient, PropertiesReadEmptyAndWritesOnlyMarkModified) {
  tess::ComPtr<IDispatch> control;
  Create(kControlClsid, IID_IDispatch, &control);
  tess::ComPtr<IPersistPropertyBag> persist;
  Query(control.get(), IID_IPersistPropertyBag, &persist);
  tess_test::HostParamBag page;
  page.Add("sURL", "http://update.example.com/tessarin");
  ASSERT_EQ(S_OK, persist->Load(&page, nullptr));
  tess::ComPtr<IPersistStreamInit> stream_persist;
  Query(control.get(), IID_IPersistStreamInit, &stream_persist);
  // Loading from the page leaves the control unmodified. For IsDirty, S_FALSE means clean.
  EXPECT_EQ(S_FALSE, stream_persist->IsDirty());

  for (const auto& s : tess_test::kExpectedSettings) {
    SCOPED_TRACE(s.property_name);
    VARIANT value;
    VariantInit(&value);
    V_VT(&value) = VT_BSTR;
    // The VARIANT owns this BSTR, and VariantClear frees it after the put.
    V_BSTR(&value) = SysAllocString(L"written by a script");
    EXPECT_EQ(S_OK, Call(control.get(), s.dispid, DISPATCH_PROPERTYPUT, nullptr, &value));
    VariantClear(&value);
    VARIANT read;
    VariantInit(&read);
    ASSERT_EQ(S_OK, Call(control.get(), s.dispid, DISPATCH_PROPERTYGET, &read));
    EXPECT_EQ(VT_BSTR, V_VT(&read));
    EXPECT_EQ(0u, SysStringLen(V_BSTR(&read)));
    VariantClear(&read);
  }
  // After the 53 writes the control reports itself modified, even though no value changed.
  EXPECT_EQ(S_OK, stream_persist->IsDirty());
  // The page's own value is untouched by the script's writes.
  tess_test::HostParamBag saved;
  ASSERT_EQ(S_OK, persist->Save(&saved, TRUE, TRUE));
  EXPECT_EQ("http://update.example.com/tessarin", saved.Text("sURL"));

  VARIANT result;
  VariantInit(&result);
  // Dispid 54 is Uninstall, a method, so reading it as a property must fail. Dispid 56 lies past
  // the last member. KillAgent (55) takes no arguments, so passing one is a count error.
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, Call(control.get(), 54, DISPATCH_PROPERTYGET, &result));
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, Call(control.get(), 56, DISPATCH_METHOD, &result));
  VARIANT extra;
  VariantInit(&extra);
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, Call(control.get(), 55, DISPATCH_METHOD, &result, &extra));
}

// Load reads _Version first and then each persisted name once, in exchange order, whatever names
// the page supplies. Save writes the page spelling, sBrand and not sBRAND. A name the page lacked
// is saved as an empty string, as sLan shows.
TEST(ComClient, PropertyBagLoadsThePageParametersInExchangeOrder) {
  tess::ComPtr<IPersistPropertyBag> persist;
  Create(kControlClsid, IID_IPersistPropertyBag, &persist);
  tess_test::HostParamBag page;
  page.Add("sURL", "http://update.example.com/tessarin");
  page.Add("sBrand", "EXAMPLE");
  page.Add("sShow", "true");
  page.Add("sCompany", "Example & Co");
  ASSERT_EQ(S_OK, persist->Load(&page, nullptr));
  // The expected reads are 54 in all: _Version plus the 53 names of kExpectedExchangeOrder.
  std::vector<std::string> want = {"_Version"};
  for (const char* name : tess_test::kExpectedExchangeOrder) want.push_back(name);
  EXPECT_EQ(want, page.reads());

  tess_test::HostParamBag saved;
  ASSERT_EQ(S_OK, persist->Save(&saved, TRUE, TRUE));
  EXPECT_EQ("http://update.example.com/tessarin", saved.Text("sURL"));
  EXPECT_EQ("EXAMPLE", saved.Text("sBrand"));
  EXPECT_FALSE(saved.Has("sBRAND"));
  EXPECT_EQ("true", saved.Text("sShow"));  // upper-cased only when the panel is made
  EXPECT_EQ("Example & Co", saved.Text("sCompany"));
  EXPECT_TRUE(saved.Has("sLan"));
  EXPECT_EQ("", saved.Text("sLan"));
}

TEST(ComClient, StreamRoundTripAndABrokenStreamChangesNothing) {
  tess::ComPtr<IPersistPropertyBag> first;
  Create(kControlClsid, IID_IPersistPropertyBag, &first);
  tess_test::HostParamBag page;
  // Each setting gets its own value built from its value name, for example "value of URL" for
  // sURL. A field read back from the wrong place would then show the wrong name.
  for (const auto& s : tess_test::kExpectedSettings) page.Add(s.persisted_name, std::string("value of ") + s.value_name);
  ASSERT_EQ(S_OK, first->Load(&page, nullptr));
  tess::ComPtr<IPersistStreamInit> first_stream;
  Query(first.get(), IID_IPersistStreamInit, &first_stream);
  tess::ComPtr<IStream> stream;
  ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, stream.receive()));
  // Saving with TRUE clears the modified flag. The stream's size is then read so that it can be
  // cut in half later.
  ASSERT_EQ(S_OK, first_stream->Save(stream.get(), TRUE));
  STATSTG stat{};
  ASSERT_EQ(S_OK, stream->Stat(&stat, STATFLAG_NONAME));

  // A second control empties the process's settings; the saved state fills
  // them again.
  tess::ComPtr<IPersistStreamInit> second;
  Create(kControlClsid, IID_IPersistStreamInit, &second);
  LARGE_INTEGER start{};
  // Rewinds before loading, because Save left the seek pointer at the end of the stream.
  ASSERT_EQ(S_OK, stream->Seek(start, STREAM_SEEK_SET, nullptr));
  ASSERT_EQ(S_OK, second->Load(stream.get()));
  tess::ComPtr<IPersistPropertyBag> second_bag;
  Query(second.get(), IID_IPersistPropertyBag, &second_bag);
  tess_test::HostParamBag saved;
  ASSERT_EQ(S_OK, second_bag->Save(&saved, TRUE, TRUE));
  for (const auto& s : tess_test::kExpectedSettings)
    EXPECT_EQ(std::string("value of ") + s.value_name, saved.Text(s.persisted_name)) << s.persisted_name;

  // A stream cut short is refused and leaves the settings as they were.
  tess::ComPtr<IStream> cut;
  ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, cut.receive()));
  ASSERT_EQ(S_OK, stream->Seek(start, STREAM_SEEK_SET, nullptr));
  ULARGE_INTEGER half{};
  // Half the saved length, rounded down, makes the copied stream end before the saved data does.
  half.QuadPart = stat.cbSize.QuadPart / 2;
  ASSERT_EQ(S_OK, stream->CopyTo(cut.get(), half, nullptr, nullptr));
  ASSERT_EQ(S_OK, cut->Seek(start, STREAM_SEEK_SET, nullptr));
  // Only failure is required here, not any particular HRESULT.
  EXPECT_TRUE(FAILED(second->Load(cut.get())));
  tess_test::HostParamBag after;
  ASSERT_EQ(S_OK, second_bag->Save(&after, TRUE, TRUE));
  // One field read back after the failed load confirms that the earlier values survive.
  EXPECT_EQ("value of URL", after.Text("sURL"));
}

// The methods, with the control in a page of a given address.
class ControlMethods : public tess_test::InstallFixture {
 protected:
  // The base install setup runs first. Then one allowed origin is written, so that only pages with
  // that exact scheme, host and default port pass.
  void SetUp() override {
    InstallFixture::SetUp();
    ASSERT_TRUE(tess::WriteRegText(HKEY_LOCAL_MACHINE, kOriginsPolicy, "1", "http://www.example.com", true));
  }

  // Creates a control whose page shows `address` (no browser when null), and
  // calls `method` through IDispatch.
  HRESULT CallMethod(const wchar_t* address, const wchar_t* method, VARIANT* result) {
    // The browser and the site live in this stack frame. Their reference counts never free them,
    // so the control must let go of them before this function returns.
    tess_test::HostBrowser browser(address ? address : L"");
    // With a null address the site has no browser, so QueryService refuses and the control finds
    // no page address.
    tess_test::BrowserSite site(address ? &browser : nullptr);
    tess::ComPtr<IOleObject> object;
    EXPECT_EQ(S_OK, CoCreateInstance(kControlClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                     object.receive_void()));
    if (!object) return E_FAIL;
    // The control learns the page's address from this site, through GetContainer and QueryService.
    // The site must therefore be set before the method is called.
    EXPECT_EQ(S_OK, object->SetClientSite(&site));
    tess::ComPtr<IDispatch> dispatch;
    object->QueryInterface(IID_IDispatch, dispatch.receive_void());
    std::wstring name = method;
    LPOLESTR one = &name[0];
    DISPID id = 0;
    EXPECT_EQ(S_OK, dispatch->GetIDsOfNames(IID_NULL, &one, 1, LOCALE_USER_DEFAULT, &id));
    // As a page script calls a method: method or property get.
    const HRESULT hr = Call(dispatch.get(), id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, result);
    // Clearing the client site drops the control's references to the browser and the site before
    // they go out of scope.
    object->SetClientSite(nullptr);
    return hr;
  }

  // Covers the policy key for the fixture's lifetime.
  tess_test::ScopedRegKeyTree policy_{HKEY_LOCAL_MACHINE, kOriginsPolicy};
};

// Only the page on the allowed origin and default port closes the keeper. A different port, a
// different scheme, a host that merely begins with the allowed one, or no address at all are
// refused with one debug line naming the page. Either way the call returns S_OK with an empty
// result.
TEST_F(ControlMethods, KillAgentClosesTheKeeperOnlyForAnAllowedPage) {
  const struct {
    const wchar_t* address;
    bool closes;
    const char* line;  // the control's line, or null
  } cases[] = {
      {L"http://www.example.com/tessarin/install.html?site=1", true, nullptr},
      {L"http://www.example.com:8080/", false, "[SarvikWeb]Refused page: http://www.example.com:8080/"},
      {L"https://www.example.com/", false, "[SarvikWeb]Refused page: https://www.example.com/"},
      {L"http://www.example.com.evil.test/", false, "[SarvikWeb]Refused page: http://www.example.com.evil.test/"},
      {nullptr, false, "[SarvikWeb]Refused page: (no address)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line ? c.line : "allowed");
    // A fresh keeper is made for each case, so a close in one case cannot carry over into the
    // next.
    tess_test::KeeperDouble keeper(1);
    ASSERT_TRUE(keeper.ready());
    tess_test::DebugCapture capture;
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(S_OK, CallMethod(c.address, L"KillAgent", &result));
    EXPECT_EQ(VT_EMPTY, V_VT(&result));
    // Waits up to ten seconds for an expected exit, but only half a second where the keeper must
    // stay. Refused cases therefore stay quick, while each still checks that the window remains.
    EXPECT_EQ(c.closes, keeper.WaitForExit(c.closes ? 10000 : 500));
    EXPECT_EQ(!c.closes, tess_test::KeeperDouble::WindowPresent());
    const auto lines = capture.LinesContaining("[SarvikWeb]");
    EXPECT_EQ(c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{}, lines)
        << tess_test::JoinLines(lines);
  }
}

TEST_F(ControlMethods, UninstallRemovesOnlyTheSuitesOwnFolder) {
  tess_test::TempDir elsewhere("uninstall");
  // Sets what the InstallDir record holds: the computed install folder, that folder upper-cased
  // with a trailing backslash, another folder, or no record at all.
  enum Record { kComputed, kComputedOtherCase, kElsewhere, kMissing };
  const struct {
    const char* name;
    const wchar_t* address;
    Record record;
    bool removed;
    const char* line;
  } cases[] = {
      {"allowed page", L"http://www.example.com/page.html", kComputed, true, nullptr},
      {"record in other letter case", L"http://www.example.com/", kComputedOtherCase, true, nullptr},
      {"record names another folder", L"http://www.example.com/", kElsewhere, false,
       "[SarvikWeb]Uninstall: InstallDir is not the suite's folder"},
      {"no record", L"http://www.example.com/", kMissing, false,
       "[SarvikWeb]Uninstall: InstallDir is not the suite's folder"},
      {"refused page", L"http://evil.example.com/", kComputed, false,
       "[SarvikWeb]Refused page: http://evil.example.com/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Resets the install folder, so each case starts from the same files.
    Clean();
    const std::string skin = install_dir_ + "\\skin";
    ASSERT_TRUE(CreateDirectoryA(skin.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(tess_test::WriteFileBytes(skin + "\\face.bmp", "skin"));
    ASSERT_TRUE(tess_test::WriteFileBytes(Installed("Tswarden.exe"), "agent"));
    ASSERT_TRUE(tess_test::WriteFileBytes(elsewhere.Join("keep.txt"), "keep"));
    std::string record = install_dir_;
    // The upper-cased record with a trailing separator must still count as the suite's folder. The
    // comparison therefore ignores letter case and a final backslash.
    if (c.record == kComputedOtherCase) {
      for (char& ch : record) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
      record += "\\";
    }
    if (c.record == kElsewhere) record = elsewhere.path();
    if (c.record != kMissing) {
      ASSERT_TRUE(tess::WriteRegText(HKEY_CURRENT_USER, tess::kSuiteKey, tess::kInstallDirValue, record));
    }
    tess_test::KeeperDouble keeper(1);
    ASSERT_TRUE(keeper.ready());
    tess_test::DebugCapture capture;

    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(S_OK, CallMethod(c.address, L"Uninstall", &result));
    EXPECT_EQ(VT_BOOL, V_VT(&result));
    // Uninstall answers VARIANT_TRUE in every case, including the refused ones.
    EXPECT_EQ(VARIANT_TRUE, V_BOOL(&result));

    // The keeper closes whenever the page is allowed, even when the record then blocks removal.
    // Rows without a line, and the kElsewhere and kMissing rows, give true. The refused page has a
    // line and kComputed, so it gives false.
    const bool allowed = c.line == nullptr || c.record != kComputed;
    EXPECT_EQ(allowed, keeper.WaitForExit(allowed ? 10000 : 500)) << "keeper closed";
    EXPECT_EQ(!c.removed, tess_test::FileExists(Installed("Tswarden.exe")));
    EXPECT_EQ(!c.removed, tess_test::FileExists(skin + "\\face.bmp"));
    // No backup copy may be left beside either the install folder or the skin folder.
    EXPECT_FALSE(tess_test::FileExists(install_dir_ + "_bak"));
    EXPECT_FALSE(tess_test::FileExists(skin + "_bak"));
    // The folder named by a wrong record is never touched.
    EXPECT_TRUE(tess_test::FileExists(elsewhere.Join("keep.txt")));
    const auto lines = capture.LinesContaining("[SarvikWeb]");
    EXPECT_EQ(c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{}, lines)
        << tess_test::JoinLines(lines);
  }
}

}  // namespace
