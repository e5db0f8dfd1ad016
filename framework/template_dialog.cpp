#include "template_dialog.h"

namespace tess {

TemplateDialog::~TemplateDialog() {
  // A modal window cannot outlive DoModal; a modeless one goes with its object.
  if (window_ && !modal_) DestroyWindow(window_);
}

bool TemplateDialog::Create(HINSTANCE module, int template_id, HWND parent) {
  if (window_) return false;
  modal_ = false;
  CreateDialogParamA(module, MAKEINTRESOURCEA(template_id), parent, Procedure, reinterpret_cast<LPARAM>(this));
  return window_ != nullptr;
}

INT_PTR TemplateDialog::DoModal(HINSTANCE module, int template_id, HWND parent) {
  if (window_) return -1;
  modal_ = true;
  const INT_PTR code =
      DialogBoxParamA(module, MAKEINTRESOURCEA(template_id), parent, Procedure, reinterpret_cast<LPARAM>(this));
  modal_ = false;
  return code;
}

void TemplateDialog::Close(INT_PTR code) {
  if (!window_) return;
  if (modal_)
    EndDialog(window_, code);
  else
    DestroyWindow(window_);
}

void TemplateDialog::OnCommand(WORD id, WORD) {
  if (id == IDOK) OnOK();
  if (id == IDCANCEL) OnCancel();
}

bool TemplateDialog::OnMessage(UINT, WPARAM, LPARAM, INT_PTR*) { return false; }

INT_PTR CALLBACK TemplateDialog::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  TemplateDialog* self = nullptr;
  if (message == WM_INITDIALOG) {
    // Bound before any handler runs, so OnInitDialog sees its window.
    self = reinterpret_cast<TemplateDialog*>(lparam);
    SetWindowLongPtrA(window, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
    self->window_ = window;
  } else {
    self = reinterpret_cast<TemplateDialog*>(GetWindowLongPtrA(window, DWLP_USER));
  }
  if (!self) return FALSE;
  return self->Dispatch(message, wparam, lparam);
}

INT_PTR TemplateDialog::Dispatch(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog() ? TRUE : FALSE;
    case WM_COMMAND:
      OnCommand(LOWORD(wparam), HIWORD(wparam));
      return TRUE;
    case WM_NCDESTROY: {
      // The last message: unbind, then tell the derived class.
      SetWindowLongPtrA(window_, DWLP_USER, 0);
      window_ = nullptr;
      OnDestroyed();
      return FALSE;
    }
    default: {
      INT_PTR result = 0;
      if (OnMessage(message, wparam, lparam, &result)) {
        // A dialog procedure returns its result through DWLP_MSGRESULT for
        // most messages; the ones that return a value directly are handled
        // by the derived class through `result`.
        return result;
      }
      return FALSE;
    }
  }
}

}  // namespace tess
