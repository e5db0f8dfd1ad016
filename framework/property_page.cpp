/*
 * Implements a property page built on a dialog from the module's resource template. Activate
 * creates the dialog as a child of the given window and positions it. Show and Move act on that
 * window and return E_UNEXPECTED until it exists. Deactivate or the destructor close it.
 * GetPageInfo reports the template's size and the title from the string table.
 */
#include "property_page.h"

#include <cwchar>

#include "com_module.h"

namespace tess {

PropertyPage::PropertyPage(int template_id, int title_string_id)
    : template_id_(template_id), title_string_id_(title_string_id) {}

PropertyPage::~PropertyPage() { dialog_.Close(); }

HRESULT PropertyPage::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPropertyPage)) {
    *out = static_cast<IPropertyPage*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

// AddRef comes before receive(), which releases the site already held, so passing that same site
// again does not drop its last reference in between.
HRESULT PropertyPage::SetPageSite(IPropertyPageSite* site) {
  if (site) site->AddRef();
  *site_.receive() = site;
  return S_OK;
}

HRESULT PropertyPage::Activate(HWND parent, LPCRECT rect, BOOL) {
  // A second Activate without a Deactivate in between is refused, so only one dialog exists at a
  // time.
  if (dialog_.window()) return E_UNEXPECTED;
  if (!dialog_.Create(ModuleInstance(), template_id_, parent)) return E_FAIL;
  if (rect) Move(rect);
  return S_OK;
}

HRESULT PropertyPage::Deactivate() {
  dialog_.Close();
  return S_OK;
}

HRESULT PropertyPage::GetPageInfo(PROPPAGEINFO* info) {
  if (!info) return E_POINTER;
  // The page's size in pixels is that of its template in dialog units, as the
  // system lays it out: make the window once, hidden, and measure it.
  SIZE size{};
  TemplateDialog probe;
  // If the probe cannot be created, the page size is reported as 0 by 0.
  if (probe.Create(ModuleInstance(), template_id_, GetDesktopWindow())) {
    RECT rect{};
    GetWindowRect(probe.window(), &rect);
    size = {rect.right - rect.left, rect.bottom - rect.top};
    probe.Close();
  }
  const wchar_t* text = nullptr;
  // With a buffer length of zero, LoadStringW stores a read-only pointer to the resource text and
  // returns its length. That text is not zero-terminated, so it is copied and a terminator added.
  const int length = LoadStringW(ModuleInstance(), static_cast<UINT>(title_string_id_),
                                 reinterpret_cast<LPWSTR>(&text), 0);
  const size_t chars = length > 0 ? static_cast<size_t>(length) : 0;
  auto* title = static_cast<LPOLESTR>(CoTaskMemAlloc((chars + 1) * sizeof(wchar_t)));
  if (!title) return E_OUTOFMEMORY;
  if (chars) std::wmemcpy(title, text, chars);
  title[chars] = L'\0';
  info->cb = sizeof(*info);
  info->pszTitle = title;
  info->size = size;
  info->pszDocString = nullptr;
  info->pszHelpFile = nullptr;
  info->dwHelpContext = 0;
  return S_OK;
}

HRESULT PropertyPage::SetObjects(ULONG count, IUnknown** objects) {
  if (count && !objects) return E_POINTER;
  return S_OK;
}

HRESULT PropertyPage::Show(UINT command) {
  if (!dialog_.window()) return E_UNEXPECTED;
  ShowWindow(dialog_.window(), static_cast<int>(command));
  return S_OK;
}

HRESULT PropertyPage::Move(LPCRECT rect) {
  if (!rect) return E_POINTER;
  if (!dialog_.window()) return E_UNEXPECTED;
  MoveWindow(dialog_.window(), rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
  return S_OK;
}

}  // namespace tess
