// The least that an ActiveX control needs, in the manner of a class library's
// control class: a windowed control that a container embeds, activates in
// place, draws, scripts and initialises from persisted properties.
//
// Interfaces answered: IOleObject, IOleInPlaceObject, IOleInPlaceActiveObject,
// IOleControl, IViewObject2, IDispatch (names and type information from the
// module's type library, calls through InvokeMember), IProvideClassInfo2,
// IConnectionPointContainer (one connection point for the event interface,
// which accepts sinks and never calls them), IPersistPropertyBag,
// IPersistStreamInit, ISpecifyPropertyPages; a derived class adds its own
// through QueryExtraInterface.
//
// Life of the window: DoVerb (show, in-place activate, UI activate, primary)
// asks the client site's IOleInPlaceSite for the parent window and rectangle
// and creates the control window there (OnCreate runs inside); Close,
// InPlaceDeactivate or the destructor destroy it (OnDestroyWindow runs first).
// The window paints through OnDraw, as IViewObject::Draw does.
//
// Apartment-threaded: every call arrives on the thread that created the object.
#pragma once
#include <windows.h>
#include <ocidl.h>
#include <olectl.h>

#include <vector>

#include "com_object.h"
#include "scoped_handle.h"

namespace tess {

// The connection point of an event interface that has no events: part of its
// control (its references are the control's), it keeps the sinks it is given,
// so that a container can advise and unadvise as usual, and never calls them.
class SilentConnectionPoint : public IConnectionPoint {
 public:
  SilentConnectionPoint(const IID& iid, IConnectionPointContainer* owner);
  ~SilentConnectionPoint();
  SilentConnectionPoint(const SilentConnectionPoint&) = delete;
  SilentConnectionPoint& operator=(const SilentConnectionPoint&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override;
  HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** container) override;
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override;
  HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

 private:
  IID iid_;
  IConnectionPointContainer* owner_;
  std::vector<IUnknown*> sinks_;
};

struct OleControlClass {
  const CLSID* clsid;
  const IID* dispatch_iid;  // the default dispatch interface in the type library
  const IID* events_iid;    // the default source interface
  DWORD misc_status;        // OLEMISC_ bits of the content aspect
  const CLSID* page;        // the property page, or null
  SIZE default_pixels;      // extent until the container sets one
};

class OleControl : public IOleObject,
                   public IOleInPlaceObject,
                   public IOleInPlaceActiveObject,
                   public IOleControl,
                   public IViewObject2,
                   public IDispatch,
                   public IProvideClassInfo2,
                   public IConnectionPointContainer,
                   public IPersistPropertyBag,
                   public IPersistStreamInit,
                   public ISpecifyPropertyPages,
                   protected ComObjectBase {
 public:
  explicit OleControl(const OleControlClass& control_class);
  ~OleControl() override;

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return AddRefObject(); }
  ULONG STDMETHODCALLTYPE Release() override { return ReleaseObject(); }

  // IOleObject
  HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override;
  HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) override;
  HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Close(DWORD save_option) override;
  HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent,
                                   LPCRECT position) override;
  HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB** verbs) override;
  HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* clsid) override;
  HRESULT STDMETHODCALLTYPE GetUserType(DWORD form, LPOLESTR* type) override;
  HRESULT STDMETHODCALLTYPE SetExtent(DWORD aspect, SIZEL* size) override;
  HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, SIZEL* size) override;
  HRESULT STDMETHODCALLTYPE Advise(IAdviseSink* sink, DWORD* cookie) override;
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override;
  HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA** advise) override;
  HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD aspect, DWORD* status) override;
  HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

  // IOleWindow (through IOleInPlaceObject and IOleInPlaceActiveObject)
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  // IOleInPlaceObject
  HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override;
  HRESULT STDMETHODCALLTYPE UIDeactivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT position, LPCRECT clip) override;
  HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return E_NOTIMPL; }
  // IOleInPlaceActiveObject
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }

  // IOleControl
  HRESULT STDMETHODCALLTYPE GetControlInfo(CONTROLINFO* info) override;
  HRESULT STDMETHODCALLTYPE OnMnemonic(MSG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnAmbientPropertyChange(DISPID) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE FreezeEvents(BOOL) override { return S_OK; }

  // IViewObject2
  HRESULT STDMETHODCALLTYPE Draw(DWORD aspect, LONG index, void* aspect_info, DVTARGETDEVICE* device,
                                 HDC target, HDC draw, LPCRECTL bounds, LPCRECTL window_bounds,
                                 BOOL(STDMETHODCALLTYPE* cont)(ULONG_PTR), ULONG_PTR cont_arg) override;
  HRESULT STDMETHODCALLTYPE GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Unfreeze(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) override;
  HRESULT STDMETHODCALLTYPE GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) override;
  HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, LONG index, DVTARGETDEVICE* device, LPSIZEL size) override;

  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO*, UINT* arg_error) override;

  // IProvideClassInfo2
  HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetGUID(DWORD kind, GUID* guid) override;

  // IConnectionPointContainer
  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** points) override;
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;

  // IPersist (through IPersistPropertyBag and IPersistStreamInit)
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;
  // IPersistPropertyBag
  HRESULT STDMETHODCALLTYPE InitNew() override;
  HRESULT STDMETHODCALLTYPE Load(IPropertyBag* bag, IErrorLog* log) override;
  HRESULT STDMETHODCALLTYPE Save(IPropertyBag* bag, BOOL clear_dirty, BOOL save_all) override;
  // IPersistStreamInit
  HRESULT STDMETHODCALLTYPE IsDirty() override { return modified_ ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE Load(LPSTREAM stream) override;
  HRESULT STDMETHODCALLTYPE Save(LPSTREAM stream, BOOL clear_dirty) override;
  HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }

  // ISpecifyPropertyPages
  HRESULT STDMETHODCALLTYPE GetPages(CAUUID* pages) override;

 protected:
  // Interfaces beyond the ones above; E_NOINTERFACE by default.
  virtual HRESULT QueryExtraInterface(REFIID riid, void** out);

  // The control window exists (called inside its creation). false destroys it
  // again and fails the activation.
  virtual bool OnCreate() { return true; }
  // The control window is about to be destroyed, by the control or by its
  // container.
  virtual void OnDestroyWindow() {}
  // Paints the control into `dc` within `bounds`.
  virtual void OnDraw(HDC, const RECT&) {}

  // The persisted properties. The base versions keep nothing.
  virtual HRESULT InitNewState() { return S_OK; }
  virtual HRESULT LoadFromBag(IPropertyBag*, IErrorLog*) { return S_OK; }
  virtual HRESULT SaveToBag(IPropertyBag*) { return S_OK; }
  virtual HRESULT LoadFromStream(IStream*) { return S_OK; }
  virtual HRESULT SaveToStream(IStream*) { return S_OK; }

  // One call of a member of the dispatch interface, after GetIDsOfNames found
  // it. Returns DISP_E_MEMBERNOTFOUND for an unknown id.
  virtual HRESULT InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) = 0;

  void SetModifiedFlag() { modified_ = true; }
  HWND window() const { return window_; }
  IOleClientSite* client_site() const { return client_site_.get(); }
  // True when QueryInterface would hand out `riid`.
  bool ExposesInterface(REFIID riid);
  // Destroys the window (OnDestroyWindow runs first); nothing when there is none.
  void DestroyControlWindow();
  // Shows the control's property page in a modal frame owned by `owner`.
  HRESULT ShowPropertyPages(HWND owner);

 private:
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  HRESULT ActivateInPlace(IOleClientSite* site);
  HRESULT EnsureTypeInfo();

  OleControlClass class_;
  HWND window_ = nullptr;
  bool modified_ = false;
  SIZEL extent_{};  // HIMETRIC
  ComPtr<IOleClientSite> client_site_;
  ComPtr<IOleInPlaceSite> in_place_site_;
  ComPtr<IOleAdviseHolder> advise_holder_;
  ComPtr<IAdviseSink> view_sink_;
  DWORD view_aspects_ = 0;
  DWORD view_flags_ = 0;
  ComPtr<ITypeLib> type_lib_;
  ComPtr<ITypeInfo> dispatch_info_;
  SilentConnectionPoint events_point_;
};

// Removes the control window class of `module` (at module unload, so that a
// later load registers it afresh with its new address).
void UnregisterControlWindowClass(HINSTANCE module);

}  // namespace tess
