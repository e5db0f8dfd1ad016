/*
 * Implements the scriptable web control: creation, IObjectSafety answers, window setup and
 * drawing, persistence and dispatch. Each persistence call wraps its medium in a PropExchange and
 * runs ExchangePersistedState over the shared Properties(), turning its bool into S_OK or E_FAIL.
 * Window creation and each Uninstall or KillAgent call look up the host browser and document
 * through the client site and pass them to CheckHostPage. Only an allowed page activates state_ or
 * runs the method. Dispatch property reads and writes never touch the stored values.
 */
#include "sarvik_ctrl.h"

#include <servprov.h>
#include <shlguid.h>

#include "ansi_text.h"
#include "com_module.h"
#include "control_origins.h"
#include "property_bag_exchange.h"
#include "property_exchange.h"
#include "property_set.h"
#include "property_table.h"
#include "sarvik_ids.h"
#include "stream_exchange.h"
#include "uninstall.h"

namespace tess::control {

namespace {

const tess::OleControlClass kControlClass = {
    &kClsidSarvikVTCtrl, &kDiidSarvikVT, &kDiidSarvikVTEvents, kControlMiscStatus, &kClsidSarvikVTPropPage,
    {146, 100}};

constexpr DWORD kSafeForScripting = INTERFACESAFE_FOR_UNTRUSTED_CALLER;
constexpr DWORD kSafeForInitializing = INTERFACESAFE_FOR_UNTRUSTED_DATA;

bool IsPersistenceInterface(REFIID riid) {
  return IsEqualIID(riid, IID_IPersistPropertyBag) || IsEqualIID(riid, IID_IPersistStreamInit) ||
         IsEqualIID(riid, IID_IPersistStorage) || IsEqualIID(riid, IID_IPersistMemory);
}

HRESULT Outcome(bool ok) { return ok ? S_OK : E_FAIL; }

}  // namespace

CSarvikVTCtrl::CSarvikVTCtrl() : OleControl(kControlClass) {}

CSarvikVTCtrl::~CSarvikVTCtrl() {
  // Here, while OnDestroyWindow is still this class's.
  DestroyControlWindow();
}

HRESULT CSarvikVTCtrl::Create(REFIID riid, void** out) { return tess::CreateComObject<CSarvikVTCtrl>(riid, out); }

HRESULT CSarvikVTCtrl::QueryExtraInterface(REFIID riid, void** out) {
  // The cast selects the IObjectSafety base, so that vtable is the one handed out; the AddRef
  // balances the caller's later Release.
  if (IsEqualIID(riid, IID_IObjectSafety)) {
    *out = static_cast<IObjectSafety*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

// IObjectSafety

HRESULT CSarvikVTCtrl::GetInterfaceSafetyOptions(REFIID riid, DWORD* supported, DWORD* enabled) {
  if (!supported || !enabled) return E_POINTER;
  *supported = kSafeForScripting | kSafeForInitializing;
  *enabled = 0;
  // *supported is filled even for an unexposed interface. IDispatch is enabled for scripting and
  // the persistence interfaces for initialising; any other exposed interface gets E_NOINTERFACE
  // with nothing enabled.
  if (!ExposesInterface(riid)) return E_NOINTERFACE;
  if (IsEqualIID(riid, IID_IDispatch)) {
    *enabled = kSafeForScripting;
    return S_OK;
  }
  if (IsPersistenceInterface(riid)) {
    *enabled = kSafeForInitializing;
    return S_OK;
  }
  return E_NOINTERFACE;
}

HRESULT CSarvikVTCtrl::SetInterfaceSafetyOptions(REFIID riid, DWORD mask, DWORD enabled) {
  // Clearing nothing is accepted for any interface. Otherwise mask and enabled must both equal the
  // one option matching the interface: the caller flag on IDispatch gives S_OK, while adding the
  // data flag gives E_FAIL.
  if (mask == 0 && enabled == 0) return S_OK;
  if (!ExposesInterface(riid)) return E_FAIL;
  if (IsEqualIID(riid, IID_IDispatch)) return Outcome(mask == kSafeForScripting && enabled == kSafeForScripting);
  if (IsPersistenceInterface(riid))
    return Outcome(mask == kSafeForInitializing && enabled == kSafeForInitializing);
  return E_FAIL;
}

// The window

IWebBrowser2* CSarvikVTCtrl::FindBrowser() {
  // The site is not AddRef'd, so it is not released. The container and the service provider are
  // held by ComPtr and released on return.
  IOleClientSite* site = client_site();  // borrowed
  if (!site) return nullptr;
  tess::ComPtr<IOleContainer> container;
  if (FAILED(site->GetContainer(container.receive())) || !container) return nullptr;
  tess::ComPtr<IServiceProvider> services;
  if (FAILED(container->QueryInterface(IID_IServiceProvider, services.receive_void())) || !services) return nullptr;
  IWebBrowser2* browser = nullptr;
  if (FAILED(services->QueryService(SID_SWebBrowserApp, IID_IWebBrowser2, reinterpret_cast<void**>(&browser))))
    return nullptr;
  return browser;
}

IHTMLDocument2* CSarvikVTCtrl::FindDocument() {
  IOleClientSite* site = client_site();  // borrowed
  if (!site) return nullptr;
  tess::ComPtr<IOleContainer> container;
  if (FAILED(site->GetContainer(container.receive())) || !container) return nullptr;
  IHTMLDocument2* document = nullptr;
  if (FAILED(container->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&document)))) return nullptr;
  return document;
}

bool CSarvikVTCtrl::OnCreate() {
  tess::ComPtr<IWebBrowser2> browser;
  *browser.receive() = FindBrowser();
  tess::ComPtr<IHTMLDocument2> document;
  *document.receive() = FindDocument();
  // The page check runs before the panel exists. Its result decides whether state_ learns the
  // browser, and it is handed on to the panel.
  const bool allowed = CheckHostPage(browser.get(), document.get());
  if (allowed) state_.OnWindowCreated(browser.get());
  panel_.Create(tess::ModuleInstance(), window(), allowed);
  // sShow is stored back upper-cased, so "true" becomes "TRUE"; any other text hides the panel.
  const std::string show = tess::UpperCase(Properties().Get(Prop::sShow));
  Properties().Set(Prop::sShow, show);
  if (show != "TRUE" && panel_.window()) ShowWindow(panel_.window(), SW_HIDE);
  return true;
}

void CSarvikVTCtrl::OnDestroyWindow() { state_.ClearTrackingValues(); }

void CSarvikVTCtrl::OnDraw(HDC dc, const RECT& bounds) {
  if (!window()) return;
  FillRect(dc, &bounds, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  if (!panel_.window()) return;
  RECT panel{};
  GetWindowRect(panel_.window(), &panel);
  const LONG w = panel.right - panel.left;
  const LONG h = panel.bottom - panel.top;
  const LONG bounds_w = bounds.right - bounds.left;
  const LONG bounds_h = bounds.bottom - bounds.top;
  LONG x = bounds.left;
  // Centring happens only along an axis where the panel is smaller. A 120-wide panel in 200-wide
  // bounds starting at 10 gets x = 10 + 40 = 50; a wider panel keeps bounds.left.
  if (w < bounds_w) x += (bounds_w - w) / 2;
  LONG y = bounds.top;
  if (h < bounds_h) y += (bounds_h - h) / 2;
  MoveWindow(panel_.window(), x, y, w, h, TRUE);
}

// Persistence

HRESULT CSarvikVTCtrl::LoadFromBag(IPropertyBag* bag, IErrorLog* log) {
  PropertyBagExchange px(bag, log, PropertyBagExchange::Mode::kLoad);
  return Outcome(ExchangePersistedState(px, Properties()));
}

HRESULT CSarvikVTCtrl::SaveToBag(IPropertyBag* bag) {
  PropertyBagExchange px(bag, nullptr, PropertyBagExchange::Mode::kSave);
  return Outcome(ExchangePersistedState(px, Properties()));
}

HRESULT CSarvikVTCtrl::LoadFromStream(IStream* stream) {
  StreamExchange px(stream, StreamExchange::Mode::kLoad);
  return Outcome(ExchangePersistedState(px, Properties()));
}

HRESULT CSarvikVTCtrl::SaveToStream(IStream* stream) {
  StreamExchange px(stream, StreamExchange::Mode::kSave);
  return Outcome(ExchangePersistedState(px, Properties()));
}

// Dispatch

bool CSarvikVTCtrl::MethodAllowed() {
  tess::ComPtr<IWebBrowser2> browser;
  *browser.receive() = FindBrowser();
  tess::ComPtr<IHTMLDocument2> document;
  *document.receive() = FindDocument();
  return CheckHostPage(browser.get(), document.get());
}

HRESULT CSarvikVTCtrl::InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) {
  // Initialising first leaves result VT_EMPTY on every early return.
  if (result) VariantInit(result);
  if (id == kDispidUninstall || id == kDispidKillAgent) {
    if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
    // The argument count is checked before the page check, so a badly formed call never looks up
    // the host.
    if (params->cArgs != 0) return DISP_E_BADPARAMCOUNT;
    const bool allowed = MethodAllowed();
    if (id == kDispidKillAgent) {
      // Both methods return S_OK whether the page was allowed or not; only Uninstall also sets its
      // result to TRUE.
      if (allowed) KillAgent();
      return S_OK;
    }
    if (allowed) UninstallSuite();
    if (result) {
      V_VT(result) = VT_BOOL;
      V_BOOL(result) = VARIANT_TRUE;
    }
    return S_OK;
  }
  // Ids 1..53 are the properties; any other id is unknown.
  if (!FindByDispid(id)) return DISP_E_MEMBERNOTFOUND;
  if (flags & DISPATCH_PROPERTYGET) {
    if (params->cArgs != 0) return DISP_E_BADPARAMCOUNT;
    if (result) {
      V_VT(result) = VT_BSTR;
      // A get always answers an empty BSTR, never the stored value. When allocation fails, the
      // result goes back to VT_EMPTY so the caller frees nothing.
      V_BSTR(result) = SysAllocString(L"");
      if (!V_BSTR(result)) {
        V_VT(result) = VT_EMPTY;
        return E_OUTOFMEMORY;
      }
    }
    return S_OK;
  }
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    if (params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
    // Pages cannot set the settings from a script: the value is dropped.
    SetModifiedFlag();
    return S_OK;
  }
  return DISP_E_MEMBERNOTFOUND;
}

}  // namespace tess::control
