/*
 * Serves DllGetClassObject. A lookup by CLSID in the caller's table hands out a new ClassFactory
 * bound to that entry's creation function, and the factory's CreateInstance forwards to that
 * function. Each factory is itself a counted module object, so a factory a client still holds
 * keeps ModuleCanUnload false.
 */
#include "class_factory.h"

#include "com_object.h"

namespace tess {

namespace {

class ClassFactory : public IClassFactory, private ComObjectBase {
 public:
  explicit ClassFactory(CreateObjectFunction create) : create_(create) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
      *out = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return AddRefObject(); }
  ULONG STDMETHODCALLTYPE Release() override { return ReleaseObject(); }

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Aggregation is refused before the class's creator runs, so no object is ever made for an
    // outer unknown.
    if (outer) return CLASS_E_NOAGGREGATION;
    return create_(riid, out);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    ModuleLock(lock != FALSE);
    return S_OK;
  }

 private:
  CreateObjectFunction create_;
};

}  // namespace

HRESULT GetClassObject(const ClassEntry* entries, std::size_t count, REFCLSID clsid, REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  for (std::size_t i = 0; i < count; ++i) {
    if (IsEqualCLSID(*entries[i].clsid, clsid)) return CreateComObject<ClassFactory>(riid, out, entries[i].create);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace tess
