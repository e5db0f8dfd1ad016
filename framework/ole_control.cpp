/*
 * Implements a windowed OLE control as one object answering the embedding, in-place, view,
 * dispatch, class info, connection point, persistence and property page interfaces. Drawing,
 * member calls, state loading and saving, and unknown interfaces are handed to OnDraw,
 * InvokeMember, the Load/Save helpers and QueryExtraInterface. Activation goes through the client
 * site's IOleInPlaceSite, registers one shared window class and creates a child window whose
 * procedure finds the control through the creation parameter and GWLP_USERDATA. Dispatch and class
 * info load the module's type library on first use. A SilentConnectionPoint holds event sinks but
 * borrows the control's reference count.
 */
#include "ole_control.h"

#include <olectl.h>

#include "type_library.h"

#include <new>

namespace tess {

namespace {

// One window class serves every control of the module; it is registered on the first activation
// and stays until UnregisterControlWindowClass.
constexpr char kControlWindowClass[] = "TessOleControl";

// HIMETRIC units per inch: 2540.
LONG PixelsToHimetric(LONG pixels, int dpi) { return MulDiv(pixels, 2540, dpi); }

bool RegisterControlWindowClass(HINSTANCE module, WNDPROC procedure) {
  WNDCLASSEXA existing{};
  existing.cbSize = sizeof(existing);
  // An already registered class is reused as is, whether it came from an earlier activation or
  // from another control of the module, and the procedure passed in is then ignored.
  if (GetClassInfoExA(module, kControlWindowClass, &existing)) return true;
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = procedure;
  wc.hInstance = module;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kControlWindowClass;
  return RegisterClassExA(&wc) != 0;
}

}  // namespace


// The owner gets no reference: the point lives inside it and borrows its count.
SilentConnectionPoint::SilentConnectionPoint(const IID& iid, IConnectionPointContainer* owner)
    : iid_(iid), owner_(owner) {}

SilentConnectionPoint::~SilentConnectionPoint() {
  // Sinks still advised when the point is destroyed are released here; unadvised slots hold null
  // and are skipped.
  for (IUnknown* sink : sinks_)
    if (sink) sink->Release();
}

HRESULT SilentConnectionPoint::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IConnectionPoint)) {
    *out = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

// AddRef and Release go to the owner, so a client holding the point keeps the whole control alive.
ULONG SilentConnectionPoint::AddRef() { return owner_->AddRef(); }
ULONG SilentConnectionPoint::Release() { return owner_->Release(); }

HRESULT SilentConnectionPoint::GetConnectionInterface(IID* iid) {
  if (!iid) return E_POINTER;
  *iid = iid_;
  return S_OK;
}

HRESULT SilentConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (!container) return E_POINTER;
  *container = owner_;
  owner_->AddRef();
  return S_OK;
}

HRESULT SilentConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (!sink || !cookie) return E_POINTER;
  // The cookie is the 1-based slot number and slots are never reused: the third Advise gets cookie
  // 3 even after the first sink was unadvised.
  sink->AddRef();
  sinks_.push_back(sink);
  *cookie = static_cast<DWORD>(sinks_.size());
  return S_OK;
}

HRESULT SilentConnectionPoint::Unadvise(DWORD cookie) {
  // Cookie 0, a cookie past the last slot, or an already unadvised slot is rejected, so a second
  // Unadvise of the same cookie fails.
  if (cookie == 0 || cookie > sinks_.size() || !sinks_[cookie - 1]) return CONNECT_E_NOCONNECTION;
  sinks_[cookie - 1]->Release();
  // The slot stays as null rather than being erased, so later cookies keep pointing at their own
  // sinks.
  sinks_[cookie - 1] = nullptr;
  return S_OK;
}

// The class cannot be unregistered while any window of it still exists, and the result is not
// checked.
void UnregisterControlWindowClass(HINSTANCE module) { UnregisterClassA(kControlWindowClass, module); }

// The default size in pixels becomes the initial HIMETRIC extent at the screen's DPI: 100 pixels
// at 96 DPI gives MulDiv(100, 2540, 96) = 2646. 96 DPI is assumed when no screen DC can be had.
OleControl::OleControl(const OleControlClass& control_class)
    : class_(control_class), events_point_(*control_class.events_iid, this) {
  HDC screen = GetDC(nullptr);
  const int dpi_x = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
  const int dpi_y = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  extent_.cx = PixelsToHimetric(class_.default_pixels.cx, dpi_x);
  extent_.cy = PixelsToHimetric(class_.default_pixels.cy, dpi_y);
}

OleControl::~OleControl() {
  // A derived class has destroyed its window in its own destructor, where its
  // OnDestroyWindow still runs; this is the last resort.
  if (window_) DestroyWindow(window_);
}

HRESULT OleControl::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Each interface comes from one fixed base, so repeated queries give the same pointer:
  // IOleWindow maps to IOleInPlaceObject, IPersist to IPersistPropertyBag, and IDispatch and the
  // class's own dispatch interface share one implementation.
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleObject))
    *out = static_cast<IOleObject*>(this);
  else if (IsEqualIID(riid, IID_IOleWindow) || IsEqualIID(riid, IID_IOleInPlaceObject))
    *out = static_cast<IOleInPlaceObject*>(this);
  else if (IsEqualIID(riid, IID_IOleInPlaceActiveObject))
    *out = static_cast<IOleInPlaceActiveObject*>(this);
  else if (IsEqualIID(riid, IID_IOleControl))
    *out = static_cast<IOleControl*>(this);
  else if (IsEqualIID(riid, IID_IViewObject) || IsEqualIID(riid, IID_IViewObject2))
    *out = static_cast<IViewObject2*>(this);
  else if (IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, *class_.dispatch_iid))
    *out = static_cast<IDispatch*>(this);
  else if (IsEqualIID(riid, IID_IProvideClassInfo) || IsEqualIID(riid, IID_IProvideClassInfo2))
    *out = static_cast<IProvideClassInfo2*>(this);
  else if (IsEqualIID(riid, IID_IConnectionPointContainer))
    *out = static_cast<IConnectionPointContainer*>(this);
  else if (IsEqualIID(riid, IID_IPersist) || IsEqualIID(riid, IID_IPersistPropertyBag))
    *out = static_cast<IPersistPropertyBag*>(this);
  else if (IsEqualIID(riid, IID_IPersistStreamInit))
    *out = static_cast<IPersistStreamInit*>(this);
  else if (IsEqualIID(riid, IID_ISpecifyPropertyPages))
    *out = static_cast<ISpecifyPropertyPages*>(this);
  else
    return QueryExtraInterface(riid, out);
  // Only the listed interfaces reach this AddRef; QueryExtraInterface has returned already and
  // must take its own reference.
  AddRef();
  return S_OK;
}

// Base answer for a class that exposes nothing further.
HRESULT OleControl::QueryExtraInterface(REFIID, void** out) {
  *out = nullptr;
  return E_NOINTERFACE;
}

// Support is tested by a real query, so interfaces added through QueryExtraInterface count too;
// the reference obtained is dropped at once.
bool OleControl::ExposesInterface(REFIID riid) {
  IUnknown* unknown = nullptr;
  if (FAILED(QueryInterface(riid, reinterpret_cast<void**>(&unknown))) || !unknown) return false;
  unknown->Release();
  return true;
}

// IOleObject

HRESULT OleControl::SetClientSite(IOleClientSite* site) {
  // The reference taken here is the one client_site_ keeps; a null site is stored as null.
  if (site) site->AddRef();
  *client_site_.receive() = site;
  return S_OK;
}

HRESULT OleControl::GetClientSite(IOleClientSite** site) {
  if (!site) return E_POINTER;
  *site = client_site_.get();
  if (*site) (*site)->AddRef();
  return S_OK;
}

HRESULT OleControl::Close(DWORD) {
  // Close leaves in-place activity first, destroying the window, and then notifies the sinks
  // registered through Advise.
  InPlaceDeactivate();
  if (advise_holder_) advise_holder_->SendOnClose();
  return S_OK;
}

HRESULT OleControl::DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent, LPCRECT) {
  // Every showing verb, UI activation included, ends in plain in-place activation. Hiding keeps
  // the window, and an unknown verb gets OLEOBJ_S_INVALIDVERB, which is a success code.
  switch (verb) {
    case OLEIVERB_PRIMARY:
    case OLEIVERB_SHOW:
    case OLEIVERB_INPLACEACTIVATE:
    case OLEIVERB_UIACTIVATE:
      return ActivateInPlace(site);
    case OLEIVERB_HIDE:
      if (window_) ShowWindow(window_, SW_HIDE);
      return S_OK;
    case OLEIVERB_PROPERTIES:
      // The property frame is owned by the container's window when one is given, otherwise by the
      // control's own window, which is null before activation.
      return ShowPropertyPages(parent ? parent : window_);
    default:
      return OLEOBJ_S_INVALIDVERB;
  }
}

HRESULT OleControl::ActivateInPlace(IOleClientSite* site) {
  // Already active: a second activation changes nothing, even when it names another site.
  if (window_) return S_OK;
  IOleClientSite* use = site ? site : client_site_.get();
  if (!use) return E_UNEXPECTED;
  ComPtr<IOleInPlaceSite> in_place;
  if (FAILED(use->QueryInterface(IID_IOleInPlaceSite, in_place.receive_void())) || !in_place)
    return E_NOINTERFACE;
  // Only S_OK allows activation; S_FALSE from the site refuses it just like a failure.
  if (in_place->CanInPlaceActivate() != S_OK) return E_FAIL;
  in_place->OnInPlaceActivate();
  HWND parent = nullptr;
  // From here on, each failure undoes OnInPlaceActivate with OnInPlaceDeactivate, so the site
  // always sees a balanced pair.
  if (FAILED(in_place->GetWindow(&parent)) || !parent) {
    in_place->OnInPlaceDeactivate();
    return E_FAIL;
  }
  ComPtr<IOleInPlaceFrame> frame;
  ComPtr<IOleInPlaceUIWindow> document;
  RECT position{}, clip{};
  OLEINPLACEFRAMEINFO frame_info{};
  frame_info.cb = sizeof(frame_info);
  if (FAILED(in_place->GetWindowContext(frame.receive(), document.receive(), &position, &clip, &frame_info))) {
    in_place->OnInPlaceDeactivate();
    return E_FAIL;
  }
  const HINSTANCE module = ModuleInstance();
  if (!RegisterControlWindowClass(module, WindowProcedure)) {
    in_place->OnInPlaceDeactivate();
    return E_FAIL;
  }
  // Kept before the window exists: OnCreate may look at the site.
  in_place->AddRef();
  *in_place_site_.receive() = in_place.get();
  // The control pointer travels in the creation parameters; WindowProcedure stores it and sets
  // window_ at WM_NCCREATE, so the returned handle is not needed.
  CreateWindowExA(0, kControlWindowClass, "", WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, position.left,
                  position.top, position.right - position.left, position.bottom - position.top, parent, nullptr,
                  module, this);
  // window_ is null here when creation failed, including when OnCreate returned false, because
  // WM_NCDESTROY clears it again.
  if (!window_) {
    in_place_site_->OnInPlaceDeactivate();
    in_place_site_.reset();
    return E_FAIL;
  }
  // SW_SHOWNA shows the window without taking activation from the container.
  ShowWindow(window_, SW_SHOWNA);
  return S_OK;
}

// Verbs and user type names come from the class's registry entries through OLE.
HRESULT OleControl::EnumVerbs(IEnumOLEVERB** verbs) { return OleRegEnumVerbs(*class_.clsid, verbs); }

HRESULT OleControl::GetUserClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = *class_.clsid;
  return S_OK;
}

HRESULT OleControl::GetUserType(DWORD form, LPOLESTR* type) { return OleRegGetUserType(*class_.clsid, form, type); }

// Only the content aspect has an extent; it is stored in HIMETRIC as given and does not resize the
// window.
HRESULT OleControl::SetExtent(DWORD aspect, SIZEL* size) {
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!size) return E_POINTER;
  extent_ = *size;
  return S_OK;
}

HRESULT OleControl::GetExtent(DWORD aspect, SIZEL* size) {
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!size) return E_POINTER;
  *size = extent_;
  return S_OK;
}

HRESULT OleControl::Advise(IAdviseSink* sink, DWORD* cookie) {
  // The advise holder is created on the first Advise; until then Unadvise reports no connection
  // and EnumAdvise an empty result.
  if (!advise_holder_) {
    const HRESULT hr = CreateOleAdviseHolder(advise_holder_.receive());
    if (FAILED(hr)) return hr;
  }
  return advise_holder_->Advise(sink, cookie);
}

HRESULT OleControl::Unadvise(DWORD cookie) {
  if (!advise_holder_) return OLE_E_NOCONNECTION;
  return advise_holder_->Unadvise(cookie);
}

HRESULT OleControl::EnumAdvise(IEnumSTATDATA** advise) {
  if (!advise) return E_POINTER;
  *advise = nullptr;
  // No holder yet: S_OK with a null enumerator, meaning nothing is advised.
  if (!advise_holder_) return S_OK;
  return advise_holder_->EnumAdvise(advise);
}

HRESULT OleControl::GetMiscStatus(DWORD aspect, DWORD* status) {
  if (!status) return E_POINTER;
  *status = aspect == DVASPECT_CONTENT ? class_.misc_status : 0;
  return S_OK;
}

// IOleWindow, IOleInPlaceObject

HRESULT OleControl::GetWindow(HWND* window) {
  if (!window) return E_POINTER;
  *window = window_;
  // An inactive control has no window and answers E_FAIL with null.
  return window_ ? S_OK : E_FAIL;
}

HRESULT OleControl::InPlaceDeactivate() {
  // The window goes first so OnDestroyWindow runs while the site is still held; then the site
  // hears of the deactivation and is dropped, and a second call finds no site.
  DestroyControlWindow();
  if (in_place_site_) {
    in_place_site_->OnInPlaceDeactivate();
    in_place_site_.reset();
  }
  return S_OK;
}

HRESULT OleControl::SetObjectRects(LPCRECT position, LPCRECT) {
  if (!position) return E_POINTER;
  // Before activation the position is accepted and ignored.
  if (window_)
    MoveWindow(window_, position->left, position->top, position->right - position->left,
               position->bottom - position->top, TRUE);
  return S_OK;
}

void OleControl::DestroyControlWindow() {
  // OnDestroyWindow runs from WM_DESTROY, whoever destroys the window.
  if (window_) DestroyWindow(window_);
}

// IOleControl

HRESULT OleControl::GetControlInfo(CONTROLINFO* info) {
  if (!info) return E_POINTER;
  // No keyboard mnemonics: no accelerator table and zero entries.
  info->cb = sizeof(*info);
  info->hAccel = nullptr;
  info->cAccel = 0;
  info->dwFlags = 0;
  return S_OK;
}

// IViewObject2

HRESULT OleControl::Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC draw, LPCRECTL bounds, LPCRECTL,
                         BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) {
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!draw) return E_INVALIDARG;
  RECT rect{};
  // The caller's bounds win; without them the window's client area is used, and with neither
  // OnDraw gets an empty rectangle.
  if (bounds) {
    rect = {bounds->left, bounds->top, bounds->right, bounds->bottom};
  } else if (window_) {
    GetClientRect(window_, &rect);
  }
  OnDraw(draw, rect);
  return S_OK;
}

HRESULT OleControl::SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) {
  // One view sink is kept; aspects and flags are only stored, to be handed back by GetAdvise.
  if (sink) sink->AddRef();
  *view_sink_.receive() = sink;
  view_aspects_ = aspects;
  view_flags_ = flags;
  return S_OK;
}

HRESULT OleControl::GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) {
  if (aspects) *aspects = view_aspects_;
  if (flags) *flags = view_flags_;
  if (sink) {
    *sink = view_sink_.get();
    if (*sink) (*sink)->AddRef();
  }
  return S_OK;
}

HRESULT OleControl::GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, LPSIZEL size) {
  // The index and target device are ignored: the extent is the same as IOleObject's.
  return GetExtent(aspect, size);
}

// IDispatch

HRESULT OleControl::EnsureTypeInfo() {
  // The type info is loaded once and kept, and the type library is kept too so that GetClassInfo
  // can look up the coclass.
  if (dispatch_info_) return S_OK;
  if (!type_lib_) {
    const HRESULT hr = LoadModuleTypeLib(ModuleInstance(), type_lib_.receive());
    if (FAILED(hr)) return hr;
  }
  return type_lib_->GetTypeInfoOfGuid(*class_.dispatch_iid, dispatch_info_.receive());
}

HRESULT OleControl::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 1;
  return S_OK;
}

HRESULT OleControl::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  if (index != 0) return DISP_E_BADINDEX;
  const HRESULT hr = EnsureTypeInfo();
  if (FAILED(hr)) return hr;
  *info = dispatch_info_.get();
  (*info)->AddRef();
  return S_OK;
}

HRESULT OleControl::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  // Only IID_NULL is accepted; names resolve through the type info's standard lookup.
  if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  const HRESULT hr = EnsureTypeInfo();
  if (FAILED(hr)) return hr;
  return DispGetIDsOfNames(dispatch_info_.get(), names, count, ids);
}

HRESULT OleControl::Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO*, UINT* arg_error) {
  if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  // Argument errors are never pinpointed: *arg_error is always 0, and a call without parameters
  // gets an empty set so that InvokeMember never sees null.
  if (arg_error) *arg_error = 0;
  DISPPARAMS none{};
  return InvokeMember(id, flags, params ? params : &none, result);
}

// IProvideClassInfo2

HRESULT OleControl::GetClassInfo(ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  const HRESULT hr = EnsureTypeInfo();
  if (FAILED(hr)) return hr;
  // The coclass type info is found by the class's CLSID in the same library.
  return type_lib_->GetTypeInfoOfGuid(*class_.clsid, info);
}

HRESULT OleControl::GetGUID(DWORD kind, GUID* guid) {
  if (!guid) return E_POINTER;
  // Only the default source interface is known; it is the events interface that the connection
  // point serves.
  if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) {
    *guid = GUID_NULL;
    return E_INVALIDARG;
  }
  *guid = *class_.events_iid;
  return S_OK;
}

// IConnectionPointContainer

HRESULT OleControl::EnumConnectionPoints(IEnumConnectionPoints** points) {
  // Enumeration is not offered; FindConnectionPoint is the only way to reach the events point.
  if (points) *points = nullptr;
  return E_NOTIMPL;
}

HRESULT OleControl::FindConnectionPoint(REFIID riid, IConnectionPoint** point) {
  if (!point) return E_POINTER;
  *point = nullptr;
  // Only the events interface has a connection point, and the reference returned is counted on the
  // control.
  if (!IsEqualIID(riid, *class_.events_iid)) return CONNECT_E_NOCONNECTION;
  *point = &events_point_;
  (*point)->AddRef();
  return S_OK;
}

// IPersist, IPersistPropertyBag, IPersistStreamInit

HRESULT OleControl::GetClassID(CLSID* clsid) { return GetUserClassID(clsid); }

HRESULT OleControl::InitNew() {
  // A fresh state is clean before InitNewState runs, even when that call fails.
  modified_ = false;
  return InitNewState();
}

HRESULT OleControl::Load(IPropertyBag* bag, IErrorLog* log) {
  if (!bag) return E_POINTER;
  const HRESULT hr = LoadFromBag(bag, log);
  // Loading clears the dirty flag only on success; a failed load leaves it as it was.
  if (SUCCEEDED(hr)) modified_ = false;
  return hr;
}

HRESULT OleControl::Save(IPropertyBag* bag, BOOL clear_dirty, BOOL) {
  if (!bag) return E_POINTER;
  const HRESULT hr = SaveToBag(bag);
  // Saving clears the dirty flag only when asked to and successful, so a copy saved with
  // clear_dirty false leaves the control dirty.
  if (SUCCEEDED(hr) && clear_dirty) modified_ = false;
  return hr;
}

HRESULT OleControl::Load(LPSTREAM stream) {
  if (!stream) return E_POINTER;
  const HRESULT hr = LoadFromStream(stream);
  if (SUCCEEDED(hr)) modified_ = false;
  return hr;
}

HRESULT OleControl::Save(LPSTREAM stream, BOOL clear_dirty) {
  if (!stream) return E_POINTER;
  const HRESULT hr = SaveToStream(stream);
  if (SUCCEEDED(hr) && clear_dirty) modified_ = false;
  return hr;
}

// ISpecifyPropertyPages

HRESULT OleControl::GetPages(CAUUID* pages) {
  if (!pages) return E_POINTER;
  pages->cElems = 0;
  pages->pElems = nullptr;
  // Without a page the caller gets an empty list; with one it gets a one-entry array from
  // CoTaskMemAlloc, which the caller frees.
  if (!class_.page) return S_OK;
  pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
  if (!pages->pElems) return E_OUTOFMEMORY;
  pages->pElems[0] = *class_.page;
  pages->cElems = 1;
  return S_OK;
}

HRESULT OleControl::ShowPropertyPages(HWND owner) {
  if (!class_.page) return E_NOTIMPL;
  LPOLESTR type = nullptr;
  // CoTaskMemFree below accepts the null left by a failed lookup.
  OleRegGetUserType(*class_.clsid, USERCLASSTYPE_SHORT, &type);
  // The frame gets the control's IUnknown through the IOleObject base, the same pointer
  // QueryInterface returns for IUnknown.
  IUnknown* self = static_cast<IOleObject*>(this);
  CLSID page = *class_.page;
  const HRESULT hr = OleCreatePropertyFrame(owner, 0, 0, type, 1, &self, 1, &page, LOCALE_USER_DEFAULT, 0, nullptr);
  CoTaskMemFree(type);
  return hr;
}

// The control window

LRESULT CALLBACK OleControl::WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  OleControl* self = nullptr;
  if (message == WM_NCCREATE) {
    // The pointer is stored in GWLP_USERDATA and window_ is set before WM_CREATE, so OnCreate
    // already sees its window; messages that come before WM_NCCREATE find no pointer and go to
    // DefWindowProcA.
    self = static_cast<OleControl*>(reinterpret_cast<CREATESTRUCTA*>(lparam)->lpCreateParams);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->window_ = window;
  } else {
    self = reinterpret_cast<OleControl*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  }
  if (!self) return DefWindowProcA(window, message, wparam, lparam);
  switch (message) {
    case WM_CREATE:
      // A false from OnCreate answers -1, which makes CreateWindowExA fail and destroy the window.
      return self->OnCreate() ? 0 : -1;
    case WM_ERASEBKGND:
      return 1;  // OnDraw paints the whole client area
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      RECT client{};
      GetClientRect(window, &client);
      // OnDraw gets the whole client rectangle, not just the invalid part; the paint DC clips
      // anything drawn outside the update region.
      self->OnDraw(dc, client);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_DESTROY:
      // Destroyed by its container together with the container's window:
      // the control still gets its last word.
      self->OnDestroyWindow();
      break;
    case WM_NCDESTROY:
      // Cleared on the last message, so any later message goes straight to DefWindowProcA and
      // window_ no longer names a destroyed window.
      SetWindowLongPtrA(window, GWLP_USERDATA, 0);
      self->window_ = nullptr;
      break;
    default:
      break;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace tess
