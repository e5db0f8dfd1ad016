#include "url_transfer.h"

#include <urlmon.h>
#include <wininet.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "launch_key.h"  // the administrator policy key
#include "scoped_handle.h"

namespace {

constexpr char kStallSecondsValue[] = "TransferStallSeconds";
constexpr DWORD kDefaultStallSeconds = 60;

std::string Narrow(LPCWSTR text) {
  if (!text) return std::string();
  const int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return std::string();
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, &out[0], bytes, nullptr, nullptr);
  out.resize(static_cast<size_t>(bytes) - 1);
  return out;
}

long long FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// After an abort the service's worker thread may still wait on its
// connection for a while (a silent server: until the connection ends). Should the engine's caller then free the engine,
// the service's modules would be unloaded under that thread (under Wine the
// next load of them then hangs), so they stay loaded for the process's life.
void PinDownloadService() {
  HMODULE module = nullptr;
  for (const char* name : {"urlmon.dll", "wininet.dll"})
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN, name, &module);
}

// The status callback of one transfer. It lives on the stack of
// DownloadToFile, so reference counting is not needed; the service holds it
// only for the duration of the call. Besides the progress notices it answers
// for IHttpNegotiate, the only way the service tells the HTTP status, and
// keeps the binding so that the watchdog can abort a silent transfer.
class TransferCallback : public IBindStatusCallback, public IHttpNegotiate {
 public:
  explicit TransferCallback(TransferObserver* observer) : observer_(observer) { Touch(); }
  ~TransferCallback() { ReleaseBinding(); }

  // --- IUnknown ---
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IBindStatusCallback))
      *out = static_cast<IBindStatusCallback*>(this);
    else if (IsEqualIID(iid, IID_IHttpNegotiate))
      *out = static_cast<IHttpNegotiate*>(this);
    else
      return E_NOINTERFACE;
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  // --- IBindStatusCallback ---
  HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD, IBinding* binding) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (binding_) binding_->Release();
    binding_ = binding;
    if (binding_) binding_->AddRef();
    Touch();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPriority(LONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnLowResource(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnProgress(ULONG progress, ULONG maximum, ULONG, LPCWSTR) override {
    Touch();
    if (maximum > 0) lastMaximum_ = maximum;
    if (!observer_) return S_OK;
    // The observer may pump messages or show a box: that is not the server's
    // silence, so the watchdog leaves the transfer alone meanwhile.
    inObserver_ = true;
    const bool goOn = observer_->OnProgress(progress, maximum);
    Touch();
    inObserver_ = false;
    if (goOn) return S_OK;
    cancelled_ = true;
    PinDownloadService();
    return E_ABORT;
  }
  HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT, LPCWSTR) override {
    ReleaseBinding();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD*, BINDINFO*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*) override {
    Touch();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID, IUnknown*) override { return S_OK; }

  // --- IHttpNegotiate ---
  HRESULT STDMETHODCALLTYPE BeginningTransaction(LPCWSTR, LPCWSTR, DWORD, LPWSTR* additional) override {
    if (additional) *additional = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnResponse(DWORD status, LPCWSTR responseHeaders, LPCWSTR,
                                       LPWSTR* additional) override {
    // The service goes on whatever this returns, so the status is kept and
    // judged after the call.
    if (additional) *additional = nullptr;
    Touch();
    httpStatus_ = status;
    headerLength_ = AnnouncedLength(Narrow(responseHeaders));
    return S_OK;
  }

  // --- For DownloadToFile and its watchdog. ---
  // Aborts the binding when nothing happened for `limitMs`, and again after
  // each further `limitMs` of silence; true when it aborted.
  bool AbortIfSilent(ULONGLONG limitMs) {
    if (inObserver_ || GetTickCount64() - lastActivity_.load() < limitMs) return false;
    IBinding* binding = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      binding = binding_;
      if (binding) binding->AddRef();
    }
    // Without a binding there is nothing to abort yet (or any more).
    if (!binding) return false;
    stalled_ = true;
    PinDownloadService();
    binding->Abort();
    binding->Release();
    // Should the service not end the call after this abort (it can miss one
    // that arrives while it changes state), the next comes a limit later.
    Touch();
    return true;
  }

  bool cancelled() const { return cancelled_; }
  bool stalled() const { return stalled_; }
  unsigned httpStatus() const { return httpStatus_; }
  // Content-Length when the head had one, else the progress notices' maximum.
  long long announcedBytes() const {
    if (headerLength_ >= 0) return headerLength_;
    return lastMaximum_ > 0 ? static_cast<long long>(lastMaximum_) : -1;
  }

 private:
  void Touch() { lastActivity_ = GetTickCount64(); }
  void ReleaseBinding() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (binding_) binding_->Release();
    binding_ = nullptr;
  }

  TransferObserver* observer_;
  std::mutex mutex_;
  IBinding* binding_ = nullptr;  // guarded by mutex_
  std::atomic<ULONGLONG> lastActivity_{0};
  std::atomic<bool> inObserver_{false};
  std::atomic<bool> stalled_{false};
  bool cancelled_ = false;
  unsigned httpStatus_ = 0;
  long long headerLength_ = -1;
  ULONG lastMaximum_ = 0;
};

// Watches one transfer and aborts it once it has been silent for the limit.
// The checks run on a timer of the process's thread pool, not on a thread of
// its own: starting and ending a thread per transfer cost more than a small
// file's whole download under Wine. Stops with its object; no check runs
// after the destructor has returned.
class StallWatchdog {
 public:
  StallWatchdog(TransferCallback& callback, DWORD limitSeconds)
      : callback_(callback), limitMs_(static_cast<ULONGLONG>(limitSeconds) * 1000) {
    timer_ = CreateThreadpoolTimer(&StallWatchdog::Tick, this, nullptr);
    if (!timer_) return;
    ULARGE_INTEGER due;
    due.QuadPart = static_cast<ULONGLONG>(-static_cast<LONGLONG>(kCheckEveryMs) * 10000);  // relative, 100 ns
    FILETIME dueTime;
    dueTime.dwLowDateTime = due.LowPart;
    dueTime.dwHighDateTime = due.HighPart;
    SetThreadpoolTimer(timer_, &dueTime, kCheckEveryMs, 0);
  }
  ~StallWatchdog() {
    if (!timer_) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    SetThreadpoolTimer(timer_, nullptr, 0, 0);
    // An abort may still be under way on a pool thread, and the download
    // service can finish it by a message to this thread's apartment: keep
    // this thread's messages flowing until it is done, or both would wait
    // for each other. No check starts once stopping_ is set.
    bool quit = false;
    WPARAM quitCode = 0;
    while (checking_.load()) {
      if (quit)
        Sleep(kCheckEveryMs);
      else
        quit = PumpMessagesFor(kCheckEveryMs, &quitCode);
    }
    if (quit) PostQuitMessage(static_cast<int>(quitCode));
    WaitForThreadpoolTimerCallbacks(timer_, TRUE);
    CloseThreadpoolTimer(timer_);
  }
  StallWatchdog(const StallWatchdog&) = delete;
  StallWatchdog& operator=(const StallWatchdog&) = delete;

  // False when the timer could not be made: the transfer is then not started,
  // since nothing would end it should the server fall silent.
  bool armed() const { return timer_ != nullptr; }

 private:
  static constexpr DWORD kCheckEveryMs = 100;

  static VOID CALLBACK Tick(PTP_CALLBACK_INSTANCE, PVOID context, PTP_TIMER) {
    static_cast<StallWatchdog*>(context)->Check();
  }

  // The pool may start a tick while the previous one still runs (an abort
  // can take longer than the period): one check at a time, the other skips.
  void Check() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_ || checking_) return;
      checking_ = true;
    }
    callback_.AbortIfSilent(limitMs_);
    checking_ = false;
  }

  // Waits up to `ms` for messages and runs those waiting. A quit message is
  // not ours to end: true with its code, to be given back to the thread's
  // own loop once the abort is over.
  static bool PumpMessagesFor(DWORD ms, WPARAM* quitCode) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, ms, QS_ALLINPUT);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        *quitCode = message.wParam;
        return true;
      }
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    return false;
  }

  TransferCallback& callback_;
  const ULONGLONG limitMs_;
  std::mutex mutex_;
  bool stopping_ = false;              // guarded by mutex_
  std::atomic<bool> checking_{false};  // set under mutex_: a check is under way
  PTP_TIMER timer_ = nullptr;
};

}  // namespace

std::string TransferResult::Describe() const {
  char text[128];
  switch (error) {
    case TransferError::kNone:
      return "ok";
    case TransferError::kFailed:
      if (FAILED(hr)) {
        std::snprintf(text, sizeof text, "failed (0x%08lX)", static_cast<unsigned long>(hr));
        return text;
      }
      return "failed (no file written)";
    case TransferError::kHttpStatus:
      if (httpStatus == 0) return "no HTTP status";
      std::snprintf(text, sizeof text, "HTTP %u", httpStatus);
      return text;
    case TransferError::kShortBody:
      std::snprintf(text, sizeof text, "%lld of %lld bytes", fileBytes, announcedBytes);
      return text;
    case TransferError::kStalled:
      return "stalled";
    case TransferError::kCancelled:
      return "cancelled";
  }
  return "failed";
}

TransferResult DownloadToFile(const std::string& url, const std::string& path, bool dropCachedCopy,
                              TransferObserver* observer) {
  if (dropCachedCopy) DeleteUrlCacheEntryA(url.c_str());  // a missing entry is no error

  TransferCallback callback(observer);
  TransferResult result;
  {
    StallWatchdog watchdog(callback, TransferStallSeconds());
    if (!watchdog.armed()) {
      // Nothing would end the transfer should the server fall silent.
      result.fileBytes = FileSize(path);
      return result;  // kFailed, E_FAIL: nothing was asked of the server
    }
    result.hr = URLDownloadToFileA(nullptr, url.c_str(), path.c_str(), 0, &callback);
  }

  TransferObservation seen;
  seen.serviceFailed = FAILED(result.hr);
  seen.cancelled = callback.cancelled();
  seen.stalled = callback.stalled();
  seen.httpStatus = callback.httpStatus();
  seen.announcedBytes = callback.announcedBytes();
  seen.fileBytes = FileSize(path);
  result.httpStatus = seen.httpStatus;
  result.announcedBytes = seen.announcedBytes;
  result.fileBytes = seen.fileBytes;
  result.error = JudgeTransfer(seen);
  return result;
}

DWORD TransferStallSeconds() {
  tess::ScopedRegKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, tess::kLaunchKeyPolicyKey, 0, KEY_QUERY_VALUE, key.receive()) !=
      ERROR_SUCCESS)
    return kDefaultStallSeconds;
  DWORD value = 0;
  DWORD type = 0;
  DWORD size = sizeof(value);
  const LONG read =
      RegQueryValueExA(key.get(), kStallSecondsValue, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  if (read != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(value) || value < 1) return kDefaultStallSeconds;
  return value;
}
