#include "engine_test_support.h"

#include <gtest/gtest.h>

#include "fixtures.h"
#include "registry_text.h"
#include "run_settings.h"
#include "suite_registry.h"
#include "trusted_servers.h"

namespace engine_test {

std::string SystemDir() {
  char dir[MAX_PATH] = {};
  GetSystemDirectoryA(dir, MAX_PATH);
  return dir;
}

void ClearInfo() { tess_test::DeleteKeyTree(HKEY_CURRENT_USER, tess::kInfoKey); }

void SetInfo(const std::vector<std::pair<const char*, const char*>>& values) {
  for (const auto& value : values)
    ASSERT_TRUE(tess::WriteRegText(HKEY_CURRENT_USER, tess::kInfoKey, value.first, value.second)) << value.first;
}

void ClearUninstallEntry() { tess_test::DeleteKeyTree(HKEY_LOCAL_MACHINE, kUninstallKey); }

namespace {
void WriteServers(const char* key, const std::vector<std::string>& servers) {
  for (size_t i = 0; i < servers.size(); ++i)
    ASSERT_TRUE(tess::WriteRegText(HKEY_LOCAL_MACHINE, key, std::to_string(i + 1).c_str(), servers[i], true))
        << key << " " << servers[i];
}
void RemovePolicy() {
  tess_test::DeleteKeyTree(HKEY_LOCAL_MACHINE, kTrustedServersPolicyKey);
  tess_test::DeleteKeyTree(HKEY_LOCAL_MACHINE, kTrustedEngineServersPolicyKey);
}
}  // namespace

TrustedServerPolicy::TrustedServerPolicy(const std::vector<std::string>& servers,
                                         const std::vector<std::string>& engineServers) {
  RemovePolicy();
  WriteServers(kTrustedServersPolicyKey, servers);
  WriteServers(kTrustedEngineServersPolicyKey, engineServers);
}

TrustedServerPolicy::~TrustedServerPolicy() { RemovePolicy(); }

EngineLibrary::EngineLibrary(const char* fileName) : module_(LoadLibraryA(fileName)) {
  EXPECT_TRUE(module_.valid()) << "cannot load " << fileName << ", error " << GetLastError();
}

int EngineLibrary::Download(const char* url, const char* installDir, int showProgress) const {
  auto fn = Bind<NqHTTPDownloadFn>("NqHTTPDownload");
  EXPECT_TRUE(fn != nullptr);
  return fn ? fn(url, installDir, showProgress) : -1;
}

int EngineLibrary::CopyDown(const char* url, const char* installDir, int showProgress) const {
  auto fn = Bind<NqHTTPCopyDownFn>("NqHTTPCopyDown");
  EXPECT_TRUE(fn != nullptr);
  return fn ? fn(url, installDir, showProgress) : -1;
}

int EngineLibrary::IsExistUpdate(const char* ignored, const char* installDir) const {
  auto fn = Bind<NqIsExistUpdateFn>("NqIsExistUpdate");
  EXPECT_TRUE(fn != nullptr);
  return fn ? fn(ignored, installDir) : -1;
}

SeamEngine::SeamEngine() : EngineLibrary("TsfetchV_seam.dll") {}

SeamEngine::~SeamEngine() {
  // The steps may point into this test; the library is about to go anyway.
  if (loaded()) SetSteps(nullptr);
}

CDownEngineApp& SeamEngine::app() const { return *Bind<decltype(&TessSeamApp)>("TessSeamApp")(); }

const SessionSteps& SeamEngine::DefaultSteps() const {
  return *Bind<decltype(&TessSeamDefaultSteps)>("TessSeamDefaultSteps")();
}

void SeamEngine::SetSteps(const SessionSteps* steps) const {
  Bind<decltype(&TessSeamSetSteps)>("TessSeamSetSteps")(steps);
}

int SeamEngine::TimedMessageBox(const char* text, const char* caption, UINT style, UINT milliseconds) const {
  return Bind<decltype(&TessSeamTimedMessageBox)>("TessSeamTimedMessageBox")(nullptr, text, caption, style,
                                                                             milliseconds);
}

void SeamEngine::ShowWarning(const char* key, const char* defaultText) const {
  Bind<decltype(&TessSeamShowWarning)>("TessSeamShowWarning")(key, defaultText);
}

void SeamEngine::RemoveAgentOnFailure() const {
  Bind<decltype(&TessSeamRemoveAgentOnFailure)>("TessSeamRemoveAgentOnFailure")();
}

int SeamEngine::IsProxyEnabled() const { return Bind<decltype(&TessSeamIsProxyEnabled)>("TessSeamIsProxyEnabled")(); }

int SeamEngine::IsTrustedSource(const char* engineUrl, const char* sourceUrl) const {
  return Bind<decltype(&TessSeamIsTrustedSource)>("TessSeamIsTrustedSource")(engineUrl, sourceUrl);
}

int SeamEngine::RunUpdate(const char* url, int showProgress) const {
  return Bind<decltype(&TessSeamRunUpdate)>("TessSeamRunUpdate")(url, showProgress);
}

void SeamEngine::CreateProgressDialog(int showWindow) const {
  Bind<decltype(&TessSeamCreateProgressDialog)>("TessSeamCreateProgressDialog")(showWindow);
}

// --- BoxWatcher ---

namespace {

std::string WindowText(HWND window) {
  char text[1024] = {};
  GetWindowTextA(window, text, sizeof(text));
  return text;
}

struct FindState {
  std::vector<HWND> boxes;
};

BOOL CALLBACK CollectBoxes(HWND window, LPARAM param) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  char cls[64] = {};
  GetClassNameA(window, cls, sizeof(cls));
  if (pid == GetCurrentProcessId() && std::string(cls) == "#32770" && IsWindowVisible(window))
    reinterpret_cast<FindState*>(param)->boxes.push_back(window);
  return TRUE;
}

// The message text: the static control that is not the icon.
BOOL CALLBACK FindMessageText(HWND child, LPARAM param) {
  char cls[64] = {};
  GetClassNameA(child, cls, sizeof(cls));
  if (std::string(cls) != "Static") return TRUE;
  if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) return TRUE;
  const std::string text = WindowText(child);
  if (text.empty()) return TRUE;
  *reinterpret_cast<std::string*>(param) = text;
  return FALSE;
}

}  // namespace

BoxWatcher::BoxWatcher(Answer answer) : answer_(answer), thread_([this] { Run(); }) {}

BoxWatcher::~BoxWatcher() {
  stop_ = true;
  thread_.join();
}

void BoxWatcher::Run() {
  while (!stop_) {
    Poll();
    Sleep(5);
  }
}

void BoxWatcher::Poll() {
  FindState state;
  EnumWindows(CollectBoxes, reinterpret_cast<LPARAM>(&state));
  const DWORD now = GetTickCount();
  std::lock_guard<std::mutex> lock(mutex_);
  for (Tracked& tracked : tracked_) {
    if (tracked.box.goneTick == 0 && !IsWindow(tracked.window)) tracked.box.goneTick = now;
  }
  for (HWND window : state.boxes) {
    bool known = false;
    for (const Tracked& tracked : tracked_) known = known || (tracked.window == window && tracked.box.goneTick == 0);
    if (known) continue;
    Tracked tracked{window, SeenBox()};
    tracked.box.shownTick = now;
    tracked.box.caption = WindowText(window);
    EnumChildWindows(window, FindMessageText, reinterpret_cast<LPARAM>(&tracked.box.text));
    tracked_.push_back(tracked);
    if (answer_ == Answer::kPressOk)
      PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, IDOK)));
  }
}

std::vector<SeenBox> BoxWatcher::Boxes() {
  Poll();
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<SeenBox> boxes;
  for (const Tracked& tracked : tracked_) boxes.push_back(tracked.box);
  return boxes;
}

std::string Describe(const std::vector<SeenBox>& boxes) {
  std::string out;
  for (const SeenBox& box : boxes) out += "  [" + box.caption + "] " + box.text + "\n";
  return out.empty() ? "  (no box)\n" : out;
}

}  // namespace engine_test
