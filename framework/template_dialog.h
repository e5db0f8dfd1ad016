// A dialog built from a resource template, in the manner of a class library's
// dialog class: derive, override the handlers you need, and create it modal
// (DoModal) or modeless (Create). The object and its window are bound for the
// window's life; controls are reached by their ids.
//
// Messages arrive on the thread that created the window. A modeless dialog
// needs its creator's message loop (or a pump) to run.
#pragma once
#include <windows.h>

namespace tess {

class TemplateDialog {
 public:
  TemplateDialog() = default;
  // Destroys the window of a modeless dialog that is still open.
  virtual ~TemplateDialog();
  TemplateDialog(const TemplateDialog&) = delete;
  TemplateDialog& operator=(const TemplateDialog&) = delete;

  // Creates the window from template `template_id` of `module`, modeless.
  // True when the window exists (OnInitDialog has run).
  bool Create(HINSTANCE module, int template_id, HWND parent);

  // Runs the dialog modally; returns the code given to EndDialog, or -1 when
  // the window could not be created.
  INT_PTR DoModal(HINSTANCE module, int template_id, HWND parent);

  // Destroys the window (modeless) or ends the modal loop with `code` (modal).
  void Close(INT_PTR code = IDCANCEL);

  HWND window() const { return window_; }
  HWND Item(int id) const { return window_ ? GetDlgItem(window_, id) : nullptr; }
  bool IsModal() const { return modal_; }

 protected:
  // Called once the window and its controls exist. Return true to let the
  // system set the focus.
  virtual bool OnInitDialog() { return true; }
  // WM_COMMAND from a control or IDOK/IDCANCEL. The base version closes the
  // dialog on IDOK and IDCANCEL (OnOK, OnCancel).
  virtual void OnCommand(WORD id, WORD notification);
  virtual void OnOK() { Close(IDOK); }
  virtual void OnCancel() { Close(IDCANCEL); }
  // Any other message. Set *result and return true when handled.
  virtual bool OnMessage(UINT message, WPARAM wparam, LPARAM lparam, INT_PTR* result);
  // The window is gone; the object stays until its owner deletes it.
  virtual void OnDestroyed() {}

 private:
  static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  INT_PTR Dispatch(UINT message, WPARAM wparam, LPARAM lparam);

  HWND window_ = nullptr;
  bool modal_ = false;
};

}  // namespace tess
