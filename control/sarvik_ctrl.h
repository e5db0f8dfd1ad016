// CSarvikVTCtrl: the web control as its container sees it, on the control
// base of framework/ole_control.h.
//
// - Construction empties the process-wide property set and makes this the
//   current control (ControlState); the container then loads the page's
//   parameters through IPersistPropertyBag (or a saved state through
//   IPersistStreamInit), in the exchange order of property_exchange.h.
// - Window creation: the hosting browser is looked up (client site ->
//   container -> IServiceProvider -> SID_SWebBrowserApp -> IWebBrowser2) and
//   the page it shows is checked (control_origins.h). Only for an allowed page
//   is the closing flag cleared and the panel made active; for any other page
//   the control writes no record, starts nothing and its methods do nothing.
//   The panel (CLaunchDialog) is created hidden; sShow is upper-cased.
// - OnDraw fills the bounds white and centres the panel where it is smaller.
// - Closing (window destroyed, or the object deleted) clears the tracking
//   values once.
// - Dispatch: reading any of the 53 properties gives "", writing one only
//   marks the control modified; Uninstall (54) returns TRUE, KillAgent (55)
//   returns nothing.
// - IObjectSafety answers as a control that is safe for scripting through
//   IDispatch and for initialisation through its persistence interfaces, and
//   keeps no state.
#pragma once
#include <windows.h>
#include <exdisp.h>
#include <mshtml.h>
#include <objsafe.h>

#include "control_state.h"
#include "launch_dialog.h"
#include "ole_control.h"

namespace tess::control {

class CSarvikVTCtrl : public tess::OleControl, public IObjectSafety {
 public:
  CSarvikVTCtrl();
  ~CSarvikVTCtrl() override;

  // The class factory's creation function.
  static HRESULT Create(REFIID riid, void** out);

  // IUnknown, for both bases.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    return OleControl::QueryInterface(riid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return OleControl::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return OleControl::Release(); }

  // IObjectSafety
  HRESULT STDMETHODCALLTYPE GetInterfaceSafetyOptions(REFIID riid, DWORD* supported, DWORD* enabled) override;
  HRESULT STDMETHODCALLTYPE SetInterfaceSafetyOptions(REFIID riid, DWORD mask, DWORD enabled) override;

 protected:
  HRESULT QueryExtraInterface(REFIID riid, void** out) override;
  bool OnCreate() override;
  void OnDestroyWindow() override;
  void OnDraw(HDC dc, const RECT& bounds) override;
  HRESULT LoadFromBag(IPropertyBag* bag, IErrorLog* log) override;
  HRESULT SaveToBag(IPropertyBag* bag) override;
  HRESULT LoadFromStream(IStream* stream) override;
  HRESULT SaveToStream(IStream* stream) override;
  HRESULT InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) override;

 private:
  // The hosting browser through the client site's container, or null.
  IWebBrowser2* FindBrowser();
  // The document that holds the control (the client site's container as
  // IHTMLDocument2), or null when the host offers none.
  IHTMLDocument2* FindDocument();
  // The page check for a method call, done afresh at each call.
  bool MethodAllowed();

  ControlState state_;
  CLaunchDialog panel_;
};

}  // namespace tess::control
