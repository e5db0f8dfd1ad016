#include "url_transfer.h"

#include <urlmon.h>
#include <wininet.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "debug_output.h"
#include "policy_list.h"
#include "policy_values.h"
#include "scoped_handle.h"
#include "transfer_retry.h"

namespace tess::engine {

namespace {

constexpr DWORD kDefaultStallSeconds = 60;
constexpr DWORD kDefaultDeadlineSeconds = 60;
// The overall deadline grows by one second per this many expected bytes.
constexpr long long kDeadlineBytesPerSecond = 16 * 1024;
// How often the waiting thread looks at the transfer.
constexpr DWORD kPollMs = 50;
// The observer hears from a transfer at least this often.
constexpr ULONGLONG kObserverEveryMs = 250;
// After an abort, the download call has this long to end before it is left behind.
constexpr ULONGLONG kAbortGraceMs = 2000;
// The service's cache file is looked at when no notice came for this long.
constexpr ULONGLONG kQuietProbeMs = 500;
// An idle worker ends after this long, should no scope end it first.
constexpr DWORD kWorkerIdleMs = 60000;
// How long stopping a worker waits for its thread.
constexpr DWORD kWorkerStopWaitMs = 5000;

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

// The REG_DWORD `name` under the administrator policy key; false when there
// is none (or it is not a REG_DWORD).
bool PolicyDword(const char* name, DWORD* value) {
  tess::ScopedRegKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, tess::kPolicyKeyPath, 0, KEY_QUERY_VALUE, key.receive()) !=
      ERROR_SUCCESS)
    return false;
  DWORD type = 0;
  DWORD size = sizeof(*value);
  const LONG read = RegQueryValueExA(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  return read == ERROR_SUCCESS && type == REG_DWORD && size == sizeof(*value);
}

DWORD PolicySeconds(const char* name, DWORD fallback) {
  DWORD value = 0;
  if (!PolicyDword(name, &value) || value < 1) return fallback;
  return value;
}

// The download service keeps threads of its own after a call (wininet closes
// idle connections later on one): once it has been used it stays loaded for
// the process's life, or such a thread would run code of an unloaded module
// when the engine is freed. A download call that is left behind also keeps
// running code of this module. Should the engine's caller then free the engine,
// the modules would be unloaded under that thread (under Wine the next load
// of them then hangs), so they stay loaded for the process's life.
void PinDownloadService() {
  HMODULE module = nullptr;
  for (const char* name : {"urlmon.dll", "wininet.dll"}) GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN, name, &module);
}

std::atomic<bool> g_engineKeptLoaded{false};

void PinModules() {
  g_engineKeptLoaded = true;
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                     reinterpret_cast<LPCSTR>(&PinModules), &module);
  PinDownloadService();
}

// A reference on this module for work that runs its code on a pool thread:
// released by the pool once the callback has returned
// (FreeLibraryWhenCallbackReturns), so the engine is never unloaded under
// it. Null when it cannot be taken; the work is then not started.
HMODULE ReferenceThisModule() {
  HMODULE module = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&ReferenceThisModule),
                          &module))
    return nullptr;
  return module;
}

// The final address of a binding, after any redirects: the service's
// INTERNET_OPTION_URL. Wine hands it over in UTF-16 through this narrow
// interface, Windows in the ANSI code page; "" when it cannot be read.
std::string BindingUrl(IBinding* binding) {
  if (!binding) return std::string();
  IWinInetInfo* info = nullptr;
  if (FAILED(binding->QueryInterface(IID_IWinInetInfo, reinterpret_cast<void**>(&info))) || !info)
    return std::string();
  char buffer[4096] = {};
  DWORD size = sizeof(buffer) - 2;
  const HRESULT hr = info->QueryOption(INTERNET_OPTION_URL, buffer, &size);
  info->Release();
  if (FAILED(hr) || buffer[0] == '\0') return std::string();
  if (buffer[1] == '\0') return Narrow(reinterpret_cast<const wchar_t*>(buffer));
  return std::string(buffer);
}

// One download call and everything the waiting thread and the worker share
// about it. Owned jointly: a call that is left behind keeps it alive.
struct Attempt {
  // Set before the call starts, read-only afterwards.
  std::string url;
  std::string file;          // written by the service; unique to this attempt
  long long rangeFrom = -1;  // ask for the bytes from here on; -1: the whole body
  long long maxBytes = -1;   // the bound for this call's body; -1: none
  std::function<bool(const std::string&)> urlAllowed;
  tess::ScopedHandle done{CreateEventA(nullptr, TRUE, FALSE, nullptr)};

  // Written by the worker, read by the waiting thread.
  std::atomic<ULONG> progress{0};
  std::atomic<ULONG> maximum{0};
  std::atomic<ULONGLONG> lastActivity{GetTickCount64()};
  std::atomic<unsigned> httpStatus{0};
  std::atomic<bool> tooLarge{false};
  std::atomic<bool> redirectRefused{false};
  // The size of the service's own copy of the body (its cache file), as
  // last seen by a CacheFileProbe; -1: not known.
  std::atomic<long long> cacheBytes{-1};

  // Written by the waiting thread.
  std::atomic<bool> abortWanted{false};

  std::mutex mutex;
  IBinding* binding = nullptr;    // guarded by mutex
  bool finished = false;          // guarded by mutex: the call returned
  bool abandoned = false;         // guarded by mutex: nobody waits any more
  std::string responseHeaders;    // guarded by mutex
  HRESULT hr = E_FAIL;            // guarded by mutex, valid once finished

  ~Attempt() {
    if (binding) binding->Release();
  }
  void Touch() { lastActivity = GetTickCount64(); }
  // The binding with a reference of its own, or null.
  IBinding* TakeBinding() {
    std::lock_guard<std::mutex> lock(mutex);
    if (binding) binding->AddRef();
    return binding;
  }
  // Whether a redirect to `target` may be followed: an https transfer stays
  // on https, and the caller's check must pass. The check runs under the
  // mutex, so the caller's data it reads is never gone: a call is only left
  // behind under the mutex.
  bool RedirectAllowed(const std::string& target) {
    if (!RedirectKeepsHttps(url, target)) return false;
    std::lock_guard<std::mutex> lock(mutex);
    if (abandoned) return false;
    return !urlAllowed || urlAllowed(target);
  }
};

// The status callback of one download call. Besides the progress notices it
// answers for IHttpNegotiate, the only way the service tells the HTTP status
// and takes additional request headers. It lives on the heap and counts its
// references: the service may keep one past the call (an aborted binding
// ends on the service's own schedule), so the last holder frees it, and
// with it its share of the attempt.
class TransferCallback final : public IBindStatusCallback, public IHttpNegotiate {
 public:
  // A new callback holding one reference, the creator's.
  static TransferCallback* Create(std::shared_ptr<Attempt> attempt) {
    return new TransferCallback(std::move(attempt));
  }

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
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // --- IBindStatusCallback ---
  HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD, IBinding* binding) override {
    std::lock_guard<std::mutex> lock(attempt_->mutex);
    if (attempt_->binding) attempt_->binding->Release();
    attempt_->binding = binding;
    if (binding) binding->AddRef();
    attempt_->Touch();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPriority(LONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnLowResource(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnProgress(ULONG progress, ULONG maximum, ULONG status, LPCWSTR text) override {
    Attempt& a = *attempt_;
    a.Touch();
    if (status == BINDSTATUS_SENDINGREQUEST) ++requestsSent_;
    // Windows names each redirect's address here; Wine 8 does not (see
    // OnResponse).
    if (status == BINDSTATUS_REDIRECTING) {
      redirected_ = true;
      if (!a.RedirectAllowed(Narrow(text))) a.redirectRefused = true;
    }
    if (maximum > 0) a.maximum = maximum;
    if (progress > 0) a.progress = progress;
    if (a.maxBytes >= 0 && static_cast<long long>(progress) > a.maxBytes) a.tooLarge = true;
    return Stopping() ? E_ABORT : S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT, LPCWSTR) override {
    std::lock_guard<std::mutex> lock(attempt_->mutex);
    if (attempt_->binding) attempt_->binding->Release();
    attempt_->binding = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD*, BINDINFO*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*) override {
    attempt_->Touch();
    return Stopping() ? E_ABORT : S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID, IUnknown*) override { return S_OK; }

  // --- IHttpNegotiate ---
  HRESULT STDMETHODCALLTYPE BeginningTransaction(LPCWSTR, LPCWSTR, DWORD, LPWSTR* additional) override {
    if (!additional) return S_OK;
    *additional = nullptr;
    if (attempt_->rangeFrom <= 0) return S_OK;
    // The service puts its own headers after these: the line ends here.
    const std::string range = "Range: bytes=" + std::to_string(attempt_->rangeFrom) + "-\r\n";
    *additional = static_cast<LPWSTR>(CoTaskMemAlloc((range.size() + 1) * sizeof(wchar_t)));
    if (!*additional) return S_OK;
    for (size_t i = 0; i <= range.size(); ++i) (*additional)[i] = static_cast<wchar_t>(range.c_str()[i]);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnResponse(DWORD status, LPCWSTR responseHeaders, LPCWSTR,
                                       LPWSTR* additional) override {
    // The service goes on whatever this returns, so what is wrong is noted
    // and the next notice aborts.
    if (additional) *additional = nullptr;
    Attempt& a = *attempt_;
    a.Touch();
    a.httpStatus = status;
    const std::string headers = Narrow(responseHeaders);
    {
      std::lock_guard<std::mutex> lock(a.mutex);
      a.responseHeaders = headers;
    }
    const long long announced = AnnouncedLength(headers);
    if (a.maxBytes >= 0 && announced > a.maxBytes) a.tooLarge = true;
    // The bytes of this response count only when it came from an address the
    // caller trusts. Wine follows redirects without a BINDSTATUS_REDIRECTING
    // notice (and without heeding BINDINFO_OPTIONS_DISABLEAUTOREDIRECTS), but
    // the binding tells its final address; where that cannot be read, a
    // second request sent for one download means a redirect to an address
    // that cannot be checked.
    IBinding* binding = a.TakeBinding();
    const std::string finalUrl = BindingUrl(binding);
    if (binding) binding->Release();
    if (!finalUrl.empty()) {
      if (finalUrl != a.url && !a.RedirectAllowed(finalUrl)) a.redirectRefused = true;
    } else if (redirected_ || requestsSent_ > 1) {
      a.redirectRefused = true;
    }
    return S_OK;
  }

 private:
  explicit TransferCallback(std::shared_ptr<Attempt> attempt) : attempt_(std::move(attempt)) {}
  ~TransferCallback() = default;
  TransferCallback(const TransferCallback&) = delete;
  TransferCallback& operator=(const TransferCallback&) = delete;

  bool Stopping() const { return attempt_->abortWanted || attempt_->tooLarge || attempt_->redirectRefused; }

  std::atomic<ULONG> references_{1};
  std::shared_ptr<Attempt> attempt_;
  int requestsSent_ = 0;
  bool redirected_ = false;
};

// Runs one download call on the current (worker) thread.
void RunDownload(const std::shared_ptr<Attempt>& attempt) {
  TransferCallback* callback = TransferCallback::Create(attempt);
  const HRESULT hr = URLDownloadToFileA(nullptr, attempt->url.c_str(), attempt->file.c_str(), 0, callback);
  // Still held by the service after its call: it will call this module's
  // code later, so the module must not be unloaded under it.
  if (callback->Release() != 0) PinModules();
  std::lock_guard<std::mutex> lock(attempt->mutex);
  attempt->hr = hr;
  attempt->finished = true;
  SetEvent(attempt->done.get());
}

// --- The worker thread ---
//
// A long-lived thread with a COM apartment of its own runs the download
// calls one at a time (making a thread per transfer cost about 3 ms per file
// under Wine). It holds a reference on this module, so it never runs code of
// an unloaded engine, and ends with FreeLibraryAndExitThread. It deletes its
// own state when it ends; others touch that state only while they have it
// checked out (below) or before they tell it to stop.
struct Worker {
  tess::ScopedHandle thread;
  tess::ScopedHandle wake{CreateEventA(nullptr, FALSE, FALSE, nullptr)};  // a job, a stop or an abandon
  HMODULE module = nullptr;
  std::mutex mutex;
  std::shared_ptr<Attempt> job;  // guarded by mutex
  bool stop = false;             // guarded by mutex
  bool abandoned = false;        // guarded by mutex: its call was left behind
};

// The idle worker, when there is one. A transfer checks it out (takes it from
// here) for the duration of a call and puts it back afterwards, unless its
// call was left behind.
std::mutex g_workerMutex;
Worker* g_idleWorker = nullptr;
int g_workerScopes = 0;  // guarded by g_workerMutex

DWORD WINAPI WorkerMain(void* parameter) {
  Worker* worker = static_cast<Worker*>(parameter);
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  for (;;) {
    const HANDLE wake = worker->wake.get();
    const DWORD waited = MsgWaitForMultipleObjects(1, &wake, FALSE, kWorkerIdleMs, QS_ALLINPUT);
    if (waited == WAIT_OBJECT_0 + 1) {
      MSG message;
      while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
      }
      continue;
    }
    std::shared_ptr<Attempt> job;
    {
      std::lock_guard<std::mutex> lock(worker->mutex);
      if (worker->stop || worker->abandoned) break;
      job = std::move(worker->job);
    }
    if (job) {
      RunDownload(job);
      continue;
    }
    if (waited == WAIT_TIMEOUT) {
      // Idle for long: end, unless a transfer has it checked out.
      std::lock_guard<std::mutex> lock(g_workerMutex);
      if (g_idleWorker == worker) {
        g_idleWorker = nullptr;
        break;
      }
    }
  }
  if (SUCCEEDED(com)) CoUninitialize();
  const HMODULE module = worker->module;
  delete worker;
  FreeLibraryAndExitThread(module, 0);
  return 0;
}

// A new worker, or null when no thread could be made.
Worker* StartWorker() {
  PinDownloadService();
  std::unique_ptr<Worker> worker(new Worker);
  if (!worker->wake) return nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&WorkerMain),
                          &worker->module))
    return nullptr;
  HANDLE thread = CreateThread(nullptr, 0, &WorkerMain, worker.get(), CREATE_SUSPENDED, nullptr);
  if (!thread) {
    FreeLibrary(worker->module);
    return nullptr;
  }
  // The thread closes its own handle copy with its state; the creator keeps
  // none.
  worker->thread.reset(thread);
  Worker* started = worker.release();
  ResumeThread(thread);
  return started;
}

Worker* CheckOutWorker() {
  {
    std::lock_guard<std::mutex> lock(g_workerMutex);
    if (g_idleWorker) return std::exchange(g_idleWorker, nullptr);
  }
  return StartWorker();
}

// Tells a worker that nobody has it checked out to end, and waits a moment
// for its thread.
void StopWorker(Worker* worker) {
  HANDLE thread = nullptr;
  DuplicateHandle(GetCurrentProcess(), worker->thread.get(), GetCurrentProcess(), &thread, SYNCHRONIZE, FALSE, 0);
  {
    std::lock_guard<std::mutex> lock(worker->mutex);
    worker->stop = true;
    SetEvent(worker->wake.get());
  }
  // From here on the worker may be gone.
  if (thread) {
    WaitForSingleObject(thread, kWorkerStopWaitMs);
    CloseHandle(thread);
  }
}

// Puts a worker whose call has ended back for the next transfer, or ends it
// when no scope keeps workers (or another is idle already).
void CheckInWorker(Worker* worker) {
  {
    std::lock_guard<std::mutex> lock(g_workerMutex);
    if (g_workerScopes > 0 && !g_idleWorker) {
      g_idleWorker = worker;
      return;
    }
  }
  StopWorker(worker);
}

// --- Waiting for a call on the calling thread ---

// Runs every message waiting for this thread. A quit message is not ours to
// end: it is kept and posted again once the transfer is over.
class MessagePump {
 public:
  ~MessagePump() {
    if (quit_) PostQuitMessage(static_cast<int>(quitCode_));
  }
  void Run() {
    MSG message;
    while (!quit_ && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        quit_ = true;
        quitCode_ = message.wParam;
        return;
      }
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  // Waits up to `ms` for `handle` (may be null) while running messages; true
  // when the handle is signalled.
  bool Wait(HANDLE handle, DWORD ms) {
    DWORD waited = WAIT_TIMEOUT;
    if (!quit_)
      waited = MsgWaitForMultipleObjects(handle ? 1 : 0, handle ? &handle : nullptr, FALSE, ms, QS_ALLINPUT);
    else if (handle)
      waited = WaitForSingleObject(handle, ms);
    else
      Sleep(ms);
    if (handle && waited == WAIT_OBJECT_0) return true;
    Run();
    return false;
  }

 private:
  bool quit_ = false;
  WPARAM quitCode_ = 0;
};

// Relays progress to the observer on this thread, a few times a second and
// whenever it changes; the time spent in it is counted.
class ObserverRelay {
 public:
  explicit ObserverRelay(TransferObserver* observer) : observer_(observer) {}
  // False when the observer asked to stop.
  bool Relay(ULONG progress, ULONG maximum) {
    if (!observer_) return true;
    const ULONGLONG now = GetTickCount64();
    if (progress == lastProgress_ && maximum == lastMaximum_ && now - lastCall_ < kObserverEveryMs) return true;
    lastProgress_ = progress;
    lastMaximum_ = maximum;
    const bool goOn = observer_->OnProgress(progress, maximum);
    lastCall_ = GetTickCount64();
    spentMs_ += lastCall_ - now;
    return goOn;
  }
  ULONGLONG spentMs() const { return spentMs_; }

 private:
  TransferObserver* observer_;
  ULONG lastProgress_ = 0;
  ULONG lastMaximum_ = 0;
  ULONGLONG lastCall_ = 0;
  ULONGLONG spentMs_ = 0;
};

// Aborts a binding on a thread of the process's pool: the abort may wait for
// the worker's apartment, and the waiting thread must never wait on it.
// Done() tells whether the abort has returned.
class BindingAbort {
 public:
  void Start(IBinding* binding) {
    if (!binding) return;
    const HMODULE module = ReferenceThisModule();
    auto* work = new Work{state_, binding, module};
    state_->returned = false;
    if (!module || !TrySubmitThreadpoolCallback(&BindingAbort::Run, work, nullptr)) {
      state_->returned = true;
      binding->Release();
      if (module) FreeLibrary(module);
      delete work;
    }
  }
  bool Done() const { return state_->returned; }

 private:
  struct State {
    std::atomic<bool> returned{true};
  };
  struct Work {
    std::shared_ptr<State> state;
    IBinding* binding;  // a reference of its own
    HMODULE module;     // a reference of its own
  };
  static VOID CALLBACK Run(PTP_CALLBACK_INSTANCE instance, PVOID context) {
    std::unique_ptr<Work> work(static_cast<Work*>(context));
    FreeLibraryWhenCallbackReturns(instance, work->module);
    work->binding->Abort();
    work->binding->Release();
    work->state->returned = true;
  }
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Wine's download service reads a body without a length that keeps arriving
// faster than it reads in one loop: no progress notice reaches the callback
// meanwhile, and an abort through the binding is not seen. The bytes go to
// the service's cache file, whose name the binding tells: its size is the
// progress then. Looked at on a thread of the pool, one look at a time, as
// the binding may be busy.
class CacheFileProbe {
 public:
  void Start(const std::shared_ptr<Attempt>& attempt) {
    if (state_->running.exchange(true)) return;
    IBinding* binding = attempt->TakeBinding();
    if (!binding) {
      state_->running = false;
      return;
    }
    const HMODULE module = ReferenceThisModule();
    auto* work = new Work{state_, attempt, binding, module};
    if (!module || !TrySubmitThreadpoolCallback(&CacheFileProbe::Run, work, nullptr)) {
      binding->Release();
      if (module) FreeLibrary(module);
      delete work;
      state_->running = false;
    }
  }

 private:
  struct State {
    std::atomic<bool> running{false};
  };
  struct Work {
    std::shared_ptr<State> state;
    std::shared_ptr<Attempt> attempt;
    IBinding* binding;  // a reference of its own
    HMODULE module;     // a reference of its own
  };
  static VOID CALLBACK Run(PTP_CALLBACK_INSTANCE instance, PVOID context) {
    std::unique_ptr<Work> work(static_cast<Work*>(context));
    FreeLibraryWhenCallbackReturns(instance, work->module);
    IWinInetInfo* info = nullptr;
    if (SUCCEEDED(work->binding->QueryInterface(IID_IWinInetInfo, reinterpret_cast<void**>(&info))) && info) {
      wchar_t name[MAX_PATH + 1] = {};
      DWORD size = sizeof(name) - sizeof(wchar_t);
      WIN32_FILE_ATTRIBUTE_DATA data;
      if (SUCCEEDED(info->QueryOption(INTERNET_OPTION_DATAFILE_NAME, name, &size)) && name[0] &&
          GetFileAttributesExW(name, GetFileExInfoStandard, &data))
        work->attempt->cacheBytes = (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
      info->Release();
    }
    work->binding->Release();
    work->state->running = false;
  }
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// What one call left, for the verdict and the next attempt.
struct AttemptOutcome {
  TransferObservation seen;
  HRESULT hr = E_FAIL;
  std::string headers;
  bool abandoned = false;
};

struct Limits {
  ULONGLONG stallMs;
  ULONGLONG deadlineBaseMs;
  long long expectedBytes;  // 0: unknown
};

// Hands `attempt` to a worker and waits for it on this thread (above).
AttemptOutcome RunAttempt(const std::shared_ptr<Attempt>& attempt, const Limits& limits, long long progressOffset,
                          MessagePump& pump, ObserverRelay& relay, bool* cancelled) {
  AttemptOutcome outcome;
  Worker* worker = CheckOutWorker();
  if (!worker || !attempt->done) {
    outcome.seen.serviceFailed = true;
    outcome.seen.fileBytes = -1;
    return outcome;  // kFailed, E_FAIL: nothing was asked of the server
  }
  {
    std::lock_guard<std::mutex> lock(worker->mutex);
    worker->job = attempt;
  }
  SetEvent(worker->wake.get());

  const ULONGLONG started = GetTickCount64();
  const ULONGLONG observedBefore = relay.spentMs();
  ULONGLONG seenActivity = 0;
  ULONGLONG observedAtActivity = observedBefore;
  BindingAbort abort;
  CacheFileProbe cacheProbe;
  long long cacheSeen = -1;
  ULONGLONG abortedAt = 0;  // when the abort was asked for; 0: not yet
  bool stalled = false;
  bool pastDeadline = false;
  for (;;) {
    if (pump.Wait(attempt->done.get(), kPollMs)) break;
    // Progress as the observer counts it: the whole body's, and nothing of
    // an error page.
    const unsigned status = attempt->httpStatus;
    const bool goodStatus = status == 0 || (status >= 200 && status <= 299);
    const ULONG maximum = attempt->maximum;
    const ULONG progress = attempt->progress;
    const bool goOn = goodStatus && maximum > 0
                          ? relay.Relay(static_cast<ULONG>(progress + progressOffset),
                                        static_cast<ULONG>(maximum + progressOffset))
                          : relay.Relay(0, 0);
    const ULONGLONG now = GetTickCount64();
    // A growing cache file is activity, and counts against the bound.
    const long long cached = attempt->cacheBytes;
    if (cached > cacheSeen) {
      if (cacheSeen >= 0) attempt->Touch();
      cacheSeen = cached;
      if (attempt->maxBytes >= 0 && cached > attempt->maxBytes) attempt->tooLarge = true;
    }
    // Only while the notices are quiet: the service is busy enough otherwise.
    if (now - std::min(attempt->lastActivity.load(), now) >= kQuietProbeMs) cacheProbe.Start(attempt);
    if (!abortedAt) {
      const char* why = nullptr;
      if (!goOn) {
        *cancelled = true;
        why = "cancel";
      } else if (attempt->tooLarge || attempt->redirectRefused) {
        why = "refused";  // the worker aborts it itself; the grace still applies
      } else {
        // Silence is the time since the worker last heard from the service,
        // less what the observer took meanwhile.
        const ULONGLONG activity = attempt->lastActivity;
        if (activity != seenActivity) {
          seenActivity = activity;
          observedAtActivity = relay.spentMs();
        }
        const ULONGLONG quietMs = now - std::min(activity, now) - (relay.spentMs() - observedAtActivity);
        long long expected = limits.expectedBytes;
        if (expected <= 0 && goodStatus) expected = maximum;
        if (attempt->maxBytes >= 0) expected = std::min(expected, attempt->maxBytes);
        const ULONGLONG deadlineMs =
            limits.deadlineBaseMs + static_cast<ULONGLONG>(std::max(expected, 0LL)) * 1000 / kDeadlineBytesPerSecond;
        if (now - started - (relay.spentMs() - observedBefore) >= deadlineMs) {
          pastDeadline = true;
          why = "deadline";
        } else if (quietMs >= limits.stallMs) {
          stalled = true;
          why = "stall";
        }
      }
      if (why) {
        abortedAt = now;
        attempt->abortWanted = true;
        abort.Start(attempt->TakeBinding());
      }
    } else if (now - abortedAt >= kAbortGraceMs) {
      // The call did not end: leave it behind, unless it just has.
      std::lock_guard<std::mutex> lock(attempt->mutex);
      if (!attempt->finished) {
        attempt->abandoned = true;
        outcome.abandoned = true;
      }
      break;
    }
  }
  // The last notices may have come after the last look: the observer sees
  // the final progress too (a window counts a file once it is complete).
  if (!outcome.abandoned && !*cancelled) {
    const unsigned status = attempt->httpStatus;
    const ULONG maximum = attempt->maximum;
    if (status >= 200 && status <= 299 && maximum > 0 &&
        !relay.Relay(static_cast<ULONG>(attempt->progress + progressOffset),
                     static_cast<ULONG>(maximum + progressOffset)))
      *cancelled = true;
  }
  // The abort's own call must have returned before the worker goes on or
  // this module may go: it had the grace to do so.
  while (!outcome.abandoned && !abort.Done() && GetTickCount64() - abortedAt < kAbortGraceMs) pump.Wait(nullptr, 10);

  if (outcome.abandoned) {
    PinModules();
    std::lock_guard<std::mutex> lock(worker->mutex);
    worker->abandoned = true;  // it ends once its call returns; a new one serves the next transfer
    SetEvent(worker->wake.get());
  } else {
    CheckInWorker(worker);
  }

  TransferObservation& seen = outcome.seen;
  {
    std::lock_guard<std::mutex> lock(attempt->mutex);
    outcome.hr = outcome.abandoned ? E_ABORT : attempt->hr;
    outcome.headers = attempt->responseHeaders;
  }
  seen.serviceFailed = FAILED(outcome.hr);
  seen.cancelled = *cancelled;
  seen.stalled = stalled;
  seen.pastDeadline = pastDeadline;
  seen.redirectRefused = attempt->redirectRefused;
  seen.httpStatus = attempt->httpStatus;
  const long long headerLength = AnnouncedLength(outcome.headers);
  const ULONG maximum = attempt->maximum;
  seen.announcedBytes = headerLength >= 0 ? headerLength : (maximum > 0 ? static_cast<long long>(maximum) : -1);
  seen.maxBytes = attempt->maxBytes;
  // A call left behind may still write its file: it is not looked at.
  seen.fileBytes = outcome.abandoned ? -1 : FileSize(attempt->file);
  if (attempt->tooLarge && seen.maxBytes >= 0 && seen.fileBytes <= seen.maxBytes && seen.announcedBytes <= seen.maxBytes)
    seen.fileBytes = seen.maxBytes + 1;  // stopped as it passed the bound
  return outcome;
}

// Appends the bytes of `part` to `whole`; false on any failure.
bool AppendFile(const std::string& whole, const std::string& part) {
  tess::ScopedFile in(CreateFileA(part.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  tess::ScopedFile out(
      CreateFileA(whole.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!in || !out) return false;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(in.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) return false;
    if (read == 0) return true;
    DWORD written = 0;
    if (!WriteFile(out.get(), buffer.data(), read, &written, nullptr) || written != read) return false;
  }
}

// A file name beside `path` that no other attempt of this process uses.
std::string AttemptFileName(const std::string& path) {
  static std::atomic<unsigned> serial{0};
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, ".%lu-%u.part", static_cast<unsigned long>(GetCurrentProcessId()),
                ++serial);
  return path + suffix;
}

// The server's part of `url` and the rest, for the "fetched" debug line:
// the longest ending, from a "/", that every URL of the request shares is
// the path; what comes before it is the server.
void SplitServer(const std::string& url, const std::vector<std::string>& urls, std::string* base,
                 std::string* path) {
  size_t common = url.size();
  for (const std::string& other : urls) {
    size_t same = 0;
    while (same < url.size() && same < other.size() && url[url.size() - 1 - same] == other[other.size() - 1 - same])
      ++same;
    common = std::min(common, same);
  }
  size_t at = url.size() - common;
  at = url.find('/', at);
  const size_t authority = url.find("://");
  const size_t firstSlash = authority == std::string::npos ? std::string::npos : url.find('/', authority + 3);
  if (at == std::string::npos || (firstSlash != std::string::npos && at < firstSlash)) at = firstSlash;
  if (at == std::string::npos) at = url.size();
  *base = url.substr(0, at);
  *path = url.substr(at);
}

std::string Seconds(int seconds) { return std::to_string(seconds) + " s"; }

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
    case TransferError::kTooLarge:
      std::snprintf(text, sizeof text, "more than %lld bytes", maxBytes);
      return text;
    case TransferError::kRedirectRefused:
      return "redirect to an untrusted address";
    case TransferError::kDeadline:
      return "past the deadline";
  }
  return "failed";
}

TransferWorkerScope::TransferWorkerScope() {
  std::lock_guard<std::mutex> lock(g_workerMutex);
  ++g_workerScopes;
}

TransferWorkerScope::~TransferWorkerScope() {
  Worker* idle = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_workerMutex);
    if (--g_workerScopes == 0) idle = std::exchange(g_idleWorker, nullptr);
  }
  if (idle) StopWorker(idle);
}

TransferResult Transfer(const TransferRequest& request, TransferObserver* observer) {
  TransferWorkerScope keepWorker;
  TransferResult result;
  result.maxBytes = request.maxBytes;
  const Limits limits = {static_cast<ULONGLONG>(TransferStallSeconds()) * 1000,
                         static_cast<ULONGLONG>(TransferDeadlineSeconds()) * 1000, request.expectedBytes};
  const int retries = std::min(std::max(request.retries, 0), kMaxRetries);
  MessagePump pump;
  ObserverRelay relay(observer);
  bool cancelled = false;

  for (size_t u = 0; u < request.urls.size() && !cancelled; ++u) {
    const std::string& url = request.urls[u];
    // What a broken transfer of this URL left to resume from: its file, its size.
    std::string kept;
    long long keptBytes = 0;
    for (int retry = 0;; ++retry) {
      auto attempt = std::make_shared<Attempt>();
      attempt->url = url;
      attempt->file = AttemptFileName(request.path);
      attempt->urlAllowed = request.urlAllowed;
      attempt->rangeFrom = kept.empty() ? -1 : keptBytes;
      attempt->maxBytes = request.maxBytes < 0 ? -1 : std::max(request.maxBytes - std::max(keptBytes, 0LL), 0LL);
      // A ranged request must reach the server, and its answer must not be
      // kept as the URL's copy.
      if (request.dropCachedCopy || !kept.empty()) DeleteUrlCacheEntryA(url.c_str());

      AttemptOutcome outcome = RunAttempt(attempt, limits, kept.empty() ? 0 : keptBytes, pump, relay, &cancelled);
      if (!kept.empty()) DeleteUrlCacheEntryA(url.c_str());
      ++result.attempts;
      result.url = url;
      result.abandoned = result.abandoned || outcome.abandoned;
      result.hr = outcome.hr;
      result.httpStatus = outcome.seen.httpStatus;
      result.announcedBytes = outcome.seen.announcedBytes;
      result.fileBytes = outcome.seen.fileBytes;
      result.error = JudgeTransfer(outcome.seen);

      // A resumed transfer: a 206 from where it broke continues the kept
      // bytes, a 200 starts over, anything else fails.
      bool continues = false;
      if (!kept.empty() && result.ok()) {
        if (outcome.seen.httpStatus == 206) {
          if (ContentRangeStart(outcome.headers) != keptBytes) result.error = TransferError::kHttpStatus;
          else continues = true;
        } else if (outcome.seen.httpStatus != 200) {
          result.error = TransferError::kHttpStatus;
        }
      } else if (kept.empty() && result.ok() && outcome.seen.httpStatus == 206) {
        result.error = TransferError::kHttpStatus;  // a part of a body nobody asked for
      }
      if (continues) {
        if (!AppendFile(kept, attempt->file)) {
          result.error = TransferError::kFailed;
        } else {
          DeleteFileA(attempt->file.c_str());
          attempt->file = kept;
          kept.clear();
          result.fileBytes = FileSize(attempt->file);
          if (request.maxBytes >= 0 && result.fileBytes > request.maxBytes) result.error = TransferError::kTooLarge;
        }
      }

      if (result.ok()) {
        if (!kept.empty()) DeleteFileA(kept.c_str());
        if (!MoveFileExA(attempt->file.c_str(), request.path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
          DeleteFileA(attempt->file.c_str());
          result.error = TransferError::kFailed;
          result.hr = HRESULT_FROM_WIN32(GetLastError());
          break;
        }
        if (request.urls.size() > 1) {
          std::string base, path;
          SplitServer(url, request.urls, &base, &path);
          tess::DebugLine("[QTESS] fetched " + path + " from " + base);
        }
        return result;
      }

      // Keep what arrived when the next attempt may resume from it.
      const long long body = outcome.seen.announcedBytes > 0
                                 ? outcome.seen.announcedBytes + (continues || kept.empty() ? 0 : keptBytes)
                                 : request.expectedBytes;
      const bool brokeMidBody = !outcome.abandoned && outcome.seen.fileBytes > 0 &&
                                (result.error == TransferError::kShortBody ||
                                 result.error == TransferError::kStalled || result.error == TransferError::kFailed);
      if (brokeMidBody && kept.empty() && outcome.seen.httpStatus == 200 &&
          ResumeFrom(request.resumable, outcome.seen.fileBytes, body)) {
        kept = attempt->file;
        keptBytes = outcome.seen.fileBytes;
      } else if (brokeMidBody && !kept.empty() && outcome.seen.httpStatus == 206 &&
                 ContentRangeStart(outcome.headers) == keptBytes && AppendFile(kept, attempt->file)) {
        keptBytes += outcome.seen.fileBytes;
        DeleteFileA(attempt->file.c_str());
      } else {
        // A file left behind with its call may still be open: its name is
        // never used again.
        DeleteFileA(attempt->file.c_str());
        if (!kept.empty() && outcome.seen.httpStatus != 0 && outcome.seen.httpStatus != 206) {
          DeleteFileA(kept.c_str());
          kept.clear();
          keptBytes = 0;
        }
      }

      if (cancelled || result.error == TransferError::kCancelled) break;
      FailedAttempt failed;
      failed.error = result.error;
      failed.serviceCode = static_cast<unsigned long>(result.hr);
      failed.httpStatus = result.httpStatus;
      failed.retryAfter = ResponseHeaderValue(outcome.headers, "Retry-After");
      const int delay = retry < retries ? RetryDelaySeconds(failed, retry + 1) : -1;
      if (delay < 0) break;
      tess::DebugLine("[QTESS] retry " + std::to_string(retry + 1) + " of " + std::to_string(retries) + " in " +
                      Seconds(delay) + ": " + url + " (" + result.Describe() + ")");
      const ULONGLONG waitUntil = GetTickCount64() + static_cast<ULONGLONG>(delay) * 1000;
      while (GetTickCount64() < waitUntil) {
        pump.Wait(nullptr, static_cast<DWORD>(std::min<ULONGLONG>(kPollMs, waitUntil - GetTickCount64())));
        if (!relay.Relay(0, 0)) {
          cancelled = true;
          break;
        }
      }
      if (cancelled) {
        result.error = TransferError::kCancelled;
        break;
      }
    }
    if (!kept.empty()) DeleteFileA(kept.c_str());
    if (cancelled || !TryAlternative(result.error)) break;
    if (u + 1 < request.urls.size())
      tess::DebugLine("[QTESS] " + url + " failed (" + result.Describe() + "), trying " + request.urls[u + 1]);
  }
  if (cancelled) result.error = TransferError::kCancelled;
  DeleteFileA(request.path.c_str());
  return result;
}

TransferResult DownloadToFile(const std::string& url, const std::string& path, bool dropCachedCopy,
                              TransferObserver* observer) {
  TransferRequest request;
  request.urls.push_back(url);
  request.path = path;
  request.dropCachedCopy = dropCachedCopy;
  request.retries = 0;
  return Transfer(request, observer);
}

bool EngineKeptLoaded() { return g_engineKeptLoaded.load(); }

DWORD TransferStallSeconds() { return PolicySeconds(tess::kTransferStallSecondsPolicy, kDefaultStallSeconds); }

DWORD TransferDeadlineSeconds() { return PolicySeconds(tess::kTransferDeadlineSecondsPolicy, kDefaultDeadlineSeconds); }

int TransferRetries() {
  DWORD value = 0;
  if (!PolicyDword(tess::kTransferRetriesPolicy, &value)) return kMaxRetries;
  return value < static_cast<DWORD>(kMaxRetries) ? static_cast<int>(value) : kMaxRetries;
}

std::vector<std::string> UpdateMirrors(const std::function<bool(const std::string&)>& trusted) {
  std::vector<std::string> listed;
  tess::ReadPolicyList(kUpdateMirrorsPolicyKey, &listed);
  std::vector<std::string> mirrors;
  for (const std::string& url : listed) {
    if (trusted && trusted(url))
      mirrors.push_back(url);
    else
      tess::DebugLine("[QTESS] mirror not trusted, skipped: " + url);
  }
  return mirrors;
}

}  // namespace tess::engine
