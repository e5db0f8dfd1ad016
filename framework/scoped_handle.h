// Owners for the system's handles, so that no early return leaks one.
// Files use INVALID_HANDLE_VALUE as their empty value; most other handles null.
#pragma once
#include <windows.h>

#include <utility>

namespace tess {

// Scoped owns one handle and closes it through its Traits when the handle is replaced or the owner
// is destroyed. Each Traits gives the handle type, the value meaning none and the close call, and
// that empty value is never closed. Ownership moves but never copies, and receive() lets an API
// write a handle straight into the owner. ComPtr does the same for COM interface pointers, calling
// Release.
template <typename Traits>
class Scoped {
 public:
  using Handle = typename Traits::Handle;
  Scoped() : h_(Traits::Empty()) {}
  explicit Scoped(Handle h) : h_(h) {}
  ~Scoped() { reset(); }
  Scoped(const Scoped&) = delete;
  Scoped& operator=(const Scoped&) = delete;
  Scoped(Scoped&& o) noexcept : h_(o.release()) {}
  Scoped& operator=(Scoped&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  Handle get() const { return h_; }
  bool valid() const { return h_ != Traits::Empty(); }
  explicit operator bool() const { return valid(); }
  // The caller now closes the returned handle, and the owner is left empty.
  Handle release() { return std::exchange(h_, Traits::Empty()); }
  void reset(Handle h = Traits::Empty()) {
    if (h_ != Traits::Empty()) Traits::Close(h_);
    h_ = h;
  }
  // For APIs that return the handle through a pointer; drops any current one.
  Handle* receive() {
    // The held handle is closed first so that the API's write does not overwrite and leak it.
    reset();
    return &h_;
  }

 private:
  Handle h_;
};

struct FileTraits {
  using Handle = HANDLE;
  static Handle Empty() { return INVALID_HANDLE_VALUE; }
  static void Close(Handle h) { CloseHandle(h); }
};
struct KernelTraits {  // events, mutexes, processes, threads, mappings
  using Handle = HANDLE;
  static Handle Empty() { return nullptr; }
  static void Close(Handle h) { CloseHandle(h); }
};
struct RegKeyTraits {
  using Handle = HKEY;
  static Handle Empty() { return nullptr; }
  static void Close(Handle h) { RegCloseKey(h); }
};
struct LibraryTraits {
  using Handle = HMODULE;
  static Handle Empty() { return nullptr; }
  static void Close(Handle h) { FreeLibrary(h); }
};
// Find handles close with FindClose rather than CloseHandle and, like files, use
// INVALID_HANDLE_VALUE for none.
struct FindTraits {
  using Handle = HANDLE;
  static Handle Empty() { return INVALID_HANDLE_VALUE; }
  static void Close(Handle h) { FindClose(h); }
};
struct MappedViewTraits {
  using Handle = void*;
  static Handle Empty() { return nullptr; }
  static void Close(Handle h) { UnmapViewOfFile(h); }
};

using ScopedFile = Scoped<FileTraits>;
using ScopedHandle = Scoped<KernelTraits>;
using ScopedRegKey = Scoped<RegKeyTraits>;
using ScopedLibrary = Scoped<LibraryTraits>;
using ScopedFind = Scoped<FindTraits>;
using ScopedMappedView = Scoped<MappedViewTraits>;

// A COM interface pointer released on scope exit.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() { reset(); }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  T** receive() {
    reset();
    return &p_;
  }
  // Serves out parameters typed void**, such as QueryInterface's, and releases the current pointer
  // first, as receive() does.
  void** receive_void() { return reinterpret_cast<void**>(receive()); }
  void reset() {
    // p_ is cleared right after, so each held pointer is released at most once.
    if (p_) p_->Release();
    p_ = nullptr;
  }

 private:
  T* p_ = nullptr;
};

}  // namespace tess
