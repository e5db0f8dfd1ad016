// Reference counting for the COM objects of a server module. A derived class
// lists its interfaces as bases, answers QueryInterface itself, and forwards
// AddRef and Release here:
//
//   ULONG STDMETHODCALLTYPE AddRef() override { return AddRefObject(); }
//   ULONG STDMETHODCALLTYPE Release() override { return ReleaseObject(); }
//
// An object starts with one reference, owned by whoever made it with new; the
// last Release deletes it. It counts itself in the module (com_module.h) for
// its whole life.
#pragma once
#include <windows.h>

#include <atomic>
#include <new>

#include "com_module.h"

namespace tess {

class ComObjectBase {
 public:
  ComObjectBase() { ModuleObjectCreated(); }
  virtual ~ComObjectBase() { ModuleObjectDestroyed(); }
  ComObjectBase(const ComObjectBase&) = delete;
  ComObjectBase& operator=(const ComObjectBase&) = delete;

 protected:
  ULONG AddRefObject() { return ++refs_; }
  // Out of line (com_object.cpp): the deletion goes through the virtual
  // destructor from the base, never inlined into a derived class.
  ULONG ReleaseObject();

 private:
  std::atomic<ULONG> refs_{1};
};

// Creates T (with new, one reference), asks it for `riid` and drops the
// creator's reference: the caller holds the only one, or none on failure.
template <typename T, typename... Args>
HRESULT CreateComObject(REFIID riid, void** out, Args&&... args) {
  if (!out) return E_POINTER;
  *out = nullptr;
  T* object = new (std::nothrow) T(static_cast<Args&&>(args)...);
  if (!object) return E_OUTOFMEMORY;
  const HRESULT hr = object->QueryInterface(riid, out);
  object->Release();
  return hr;
}

}  // namespace tess
