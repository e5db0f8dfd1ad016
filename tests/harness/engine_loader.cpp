/*
 * Turns an EngineLocation into the name passed to LoadLibraryA. Each CallEngineEntries loads the
 * library once, holding it in a ScopedLibrary while the calls run. Each entry is bound by export
 * name and cast to the engine's declared type before the call. Calls stop at the first that cannot
 * be bound, so there can be fewer results than calls. A load failure yields one result carrying
 * the Windows error code.
 */
#include "engine_loader.h"

#include <windows.h>

#include "engine_exports.h"
#include "scoped_handle.h"

namespace tess_test {

namespace {

std::string ModuleDir() {
  char path[MAX_PATH] = {};
  // With a null module, GetModuleFileNameA gives the running program's path, and n is the number
  // of characters copied.
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string dir(path, n);
  size_t slash = dir.find_last_of("\\/");
  // A path with no separator falls back to the current folder ".".
  return slash == std::string::npos ? "." : dir.substr(0, slash);
}

std::string SystemDir() {
  char dir[MAX_PATH] = {};
  GetSystemDirectoryA(dir, MAX_PATH);
  return dir;
}

// The null flags let a test pass a null pointer in place of a string argument.
const char* Arg(const std::string& text, bool null) { return null ? nullptr : text.c_str(); }

// Binds and calls one entry on a loaded engine.
EngineCallResult CallLoaded(HMODULE engine, const EngineCall& call) {
  EngineCallResult r;
  FARPROC proc = GetProcAddress(engine, EngineEntryName(call.entry));
  // A missing export leaves called false and names the export in error.
  if (!proc) {
    r.error = std::string("the engine has no export ") + EngineEntryName(call.entry);
    return r;
  }
  // GetProcAddress hands back a generic function pointer; the export's real
  // signature is the engine's own declaration.
  switch (call.entry) {
    case EngineEntry::kNqHTTPDownload:
    // NqHTTPCopyDown has the same signature as NqHTTPDownload, so both take the same cast.
    case EngineEntry::kNqHTTPCopyDown:
      r.result = reinterpret_cast<::NqHTTPDownloadFn>(reinterpret_cast<void*>(proc))(
          Arg(call.url, call.null_url), Arg(call.install_dir, call.null_install_dir),
          call.show_progress);
      break;
    case EngineEntry::kNqIsExistUpdate:
      r.result = reinterpret_cast<::NqIsExistUpdateFn>(reinterpret_cast<void*>(proc))(
          Arg(call.url, call.null_url), Arg(call.install_dir, call.null_install_dir));
      break;
  }
  r.called = true;
  return r;
}

}  // namespace

const char* EngineEntryName(EngineEntry entry) {
  switch (entry) {
    case EngineEntry::kNqHTTPDownload: return "NqHTTPDownload";
    case EngineEntry::kNqHTTPCopyDown: return "NqHTTPCopyDown";
    case EngineEntry::kNqIsExistUpdate: return "NqIsExistUpdate";
  }
  // This is reached only for a value outside the three enumerators.
  return "";
}

bool EngineEntryFromName(const std::string& name, EngineEntry* entry) {
  for (EngineEntry e : {EngineEntry::kNqHTTPDownload, EngineEntry::kNqHTTPCopyDown,
                        EngineEntry::kNqIsExistUpdate})
    if (name == EngineEntryName(e)) {
      *entry = e;
      return true;
    }
  return false;
}

std::string EngineLoadName(const EngineLocation& where) {
  switch (where.kind) {
    case EngineLocation::kSearchPath: return kEngineFileName;
    case EngineLocation::kSystemDir: return SystemDir() + "\\" + kEngineFileName;
    case EngineLocation::kExecutableDir: return ModuleDir() + "\\" + kEngineFileName;
    case EngineLocation::kFolder: return where.folder + "\\" + kEngineFileName;
  }
  return kEngineFileName;
}

std::vector<EngineCallResult> CallEngineEntries(const std::vector<EngineCall>& calls,
                                                const EngineLocation& where) {
  std::vector<EngineCallResult> results;
  const std::string name = EngineLoadName(where);
  tess::ScopedLibrary engine(LoadLibraryA(name.c_str()));
  if (!engine) {
    EngineCallResult r;
    // The Windows error code of the failed load goes into the message, for example "cannot load
    // TsfetchV.dll (error 126)".
    r.error = "cannot load " + name + " (error " + std::to_string(GetLastError()) + ")";
    results.push_back(r);
    return results;
  }
  for (const EngineCall& call : calls) {
    results.push_back(CallLoaded(engine.get(), call));
    // Later calls are skipped once an entry cannot be bound. The last result carries the reason.
    if (!results.back().called) break;
  }
  return results;
}

EngineCallResult CallEngineEntry(const EngineCall& call, const EngineLocation& where) {
  // front() always exists: one call yields one result, whether the load succeeds or fails.
  return CallEngineEntries({call}, where).front();
}

}  // namespace tess_test
