// SarvikVT.OCX registered and unregistered by the system's regsvr32, as an
// installer would: the registry layout of the control, its property page, the
// type library and the two safety categories; registration twice in a row;
// a clean removal. The prefix's copy in the system directory is the one
// registered (scripts/wine-prepare put it there); the test leaves it
// registered.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "debug_capture.h"
#include "fixtures.h"
#include "process_helper.h"

namespace {

constexpr char kControlKey[] = "CLSID\\{6C46D0C1-1B3C-4D1E-AB6C-3ADEA4D86346}";
constexpr char kPageKey[] = "CLSID\\{FB84EAAF-3659-4AF6-A796-15F449A9773B}";
constexpr char kControlProgId[] = "SARVIKVT.SarvikVTCtrl.1";
constexpr char kPageProgId[] = "SARVIKVT.SarvikVTPropPage.1";
constexpr char kTypeLibKey[] = "TypeLib\\{2112C1CE-4172-4CF0-A34C-B27FB4AF5141}";
constexpr char kDispatchKey[] = "Interface\\{0AAE3ADD-CCB4-4123-B1D4-E1FAA160A516}";
constexpr char kScriptingCategory[] = "Component Categories\\{7DD95801-9882-11CF-9FA9-00AA006C42C4}";
constexpr char kInitializingCategory[] = "Component Categories\\{7DD95802-9882-11CF-9FA9-00AA006C42C4}";

std::string SystemOcx() {
  char dir[MAX_PATH] = {};
  GetSystemDirectoryA(dir, MAX_PATH);
  return std::string(dir) + "\\SarvikVT.OCX";
}

DWORD Regsvr32(const std::vector<std::string>& args) {
  char dir[MAX_PATH] = {};
  GetSystemDirectoryA(dir, MAX_PATH);
  tess_test::ProcessOptions options;
  const tess_test::RunResult run = tess_test::RunProcess(std::string(dir) + "\\regsvr32.exe", args, options, 60000);
  EXPECT_TRUE(run.started) << run.error;
  EXPECT_FALSE(run.timed_out);
  return run.exit_code;
}

// The default or named text of HKEY_CLASSES_ROOT\subkey, "<absent>" when missing.
std::string ClassesText(const std::string& subkey, const char* name = nullptr) {
  std::string bytes;
  DWORD type = 0;
  if (!tess_test::ReadRawValue(HKEY_CLASSES_ROOT, subkey.c_str(), name, &bytes, &type)) return "<absent>";
  if (type != REG_SZ) return "<type " + std::to_string(type) + ">";
  // The system writes its texts with the terminating zero.
  if (!bytes.empty() && bytes.back() == '\0') bytes.pop_back();
  return bytes;
}

bool ClassesKey(const std::string& subkey) { return tess_test::KeyExists(HKEY_CLASSES_ROOT, subkey.c_str()); }

void ExpectRegistered() {
  const std::string ocx = SystemOcx();
  const std::string control = kControlKey;
  const std::string page = kPageKey;
  const struct {
    std::string key;
    const char* name;
    std::string want;
  } values[] = {
      {control, nullptr, "SarvikVT Control"},
      {control + "\\InprocServer32", nullptr, ocx},
      {control + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {control + "\\ProgID", nullptr, kControlProgId},
      {control + "\\MiscStatus", nullptr, "0"},
      {control + "\\MiscStatus\\1", nullptr, "131473"},  // 0x20191
      {control + "\\ToolboxBitmap32", nullptr, ocx + ", 1"},
      {control + "\\TypeLib", nullptr, "{2112C1CE-4172-4CF0-A34C-B27FB4AF5141}"},
      {control + "\\Version", nullptr, "1.0"},
      {kControlProgId, nullptr, "SarvikVT Control"},
      {std::string(kControlProgId) + "\\CLSID", nullptr, "{6C46D0C1-1B3C-4D1E-AB6C-3ADEA4D86346}"},
      {page, nullptr, "SarvikVT Property Page"},
      {page + "\\InprocServer32", nullptr, ocx},
      {page + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {page + "\\ProgID", nullptr, kPageProgId},
      {kPageProgId, nullptr, "SarvikVT Property Page"},
      {std::string(kPageProgId) + "\\CLSID", nullptr, "{FB84EAAF-3659-4AF6-A796-15F449A9773B}"},
      {std::string(kTypeLibKey) + "\\1.0", nullptr, "SarvikVT ActiveX Control module"},
      // The x64 build's library is found by 64-bit clients.
      {std::string(kTypeLibKey) + "\\1.0\\0\\win64", nullptr, ocx},
      {std::string(kDispatchKey) + "\\TypeLib", nullptr, "{2112C1CE-4172-4CF0-A34C-B27FB4AF5141}"},
      {kScriptingCategory, "409", "Controls that are safely scriptable"},
      {kInitializingCategory, "409", "Controls safely initializable from persistent data"},
  };
  for (const auto& v : values)
    EXPECT_EQ(v.want, ClassesText(v.key, v.name)) << v.key << " " << (v.name ? v.name : "(default)");
  for (const std::string& key : {control + "\\Control",
                                 control + "\\Implemented Categories\\{7DD95801-9882-11CF-9FA9-00AA006C42C4}",
                                 control + "\\Implemented Categories\\{7DD95802-9882-11CF-9FA9-00AA006C42C4}"})
    EXPECT_TRUE(ClassesKey(key)) << key;
  // The page is no control.
  EXPECT_FALSE(ClassesKey(page + "\\Control"));
}

TEST(Registration, Regsvr32RegistersTwiceAndUnregistersCleanly) {
  const std::string ocx = SystemOcx();
  ASSERT_TRUE(tess_test::FileExists(ocx)) << "scripts/wine-prepare installs it";

  tess_test::DebugCapture capture;
  EXPECT_EQ(0u, Regsvr32({"/s", "/u", ocx}));
  for (const char* key : {kControlKey, kPageKey, kControlProgId, kPageProgId, kTypeLibKey, kDispatchKey})
    EXPECT_FALSE(ClassesKey(key)) << key << " left behind by unregistration";
  // The categories themselves stay: other controls are in them.
  EXPECT_TRUE(ClassesKey(kScriptingCategory));
  EXPECT_TRUE(ClassesKey(kInitializingCategory));

  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("registration " + std::to_string(round));
    EXPECT_EQ(0u, Regsvr32({"/s", ocx}));
    ExpectRegistered();
  }
  // Every step succeeded: none of the failure lines.
  EXPECT_TRUE(capture.LinesContaining("[SarvikWeb]Failed").empty())
      << tess_test::JoinLines(capture.LinesContaining("[SarvikWeb]"));
}

TEST(Registration, ExportsOfTheModule) {
  HMODULE ocx = LoadLibraryA(SystemOcx().c_str());
  ASSERT_NE(nullptr, ocx);
  for (const char* name : {"DllRegisterServer", "DllUnregisterServer", "DllGetClassObject", "DllCanUnloadNow"})
    EXPECT_NE(nullptr, reinterpret_cast<void*>(GetProcAddress(ocx, name))) << name;
  // The version resource announces self-registration.
  const DWORD size = GetFileVersionInfoSizeA(SystemOcx().c_str(), nullptr);
  ASSERT_NE(0u, size);
  std::string data(size, '\0');
  ASSERT_TRUE(GetFileVersionInfoA(SystemOcx().c_str(), 0, size, &data[0]));
  void* value = nullptr;
  UINT length = 0;
  EXPECT_TRUE(VerQueryValueA(data.data(), "\\StringFileInfo\\040904B0\\OLESelfRegister", &value, &length));
  FreeLibrary(ocx);
}

}  // namespace
