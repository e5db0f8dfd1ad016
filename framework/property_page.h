// A property page object in the manner of a class library's property page:
// IPropertyPage over a child dialog built from a resource template of the
// module, with its title from the module's string table. The base page
// exchanges no data with the objects it is shown for; it accepts them and
// never becomes dirty.
#pragma once
#include <windows.h>
#include <ocidl.h>

#include "com_object.h"
#include "scoped_handle.h"
#include "template_dialog.h"

namespace tess {

class PropertyPage : public IPropertyPage, protected ComObjectBase {
 public:
  PropertyPage(int template_id, int title_string_id);
  ~PropertyPage() override;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return AddRefObject(); }
  ULONG STDMETHODCALLTYPE Release() override { return ReleaseObject(); }

  HRESULT STDMETHODCALLTYPE SetPageSite(IPropertyPageSite* site) override;
  HRESULT STDMETHODCALLTYPE Activate(HWND parent, LPCRECT rect, BOOL modal) override;
  HRESULT STDMETHODCALLTYPE Deactivate() override;
  HRESULT STDMETHODCALLTYPE GetPageInfo(PROPPAGEINFO* info) override;
  HRESULT STDMETHODCALLTYPE SetObjects(ULONG count, IUnknown** objects) override;
  HRESULT STDMETHODCALLTYPE Show(UINT command) override;
  HRESULT STDMETHODCALLTYPE Move(LPCRECT rect) override;
  HRESULT STDMETHODCALLTYPE IsPageDirty() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE Apply() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Help(LPCOLESTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*) override { return S_FALSE; }

 private:
  int template_id_;
  int title_string_id_;
  TemplateDialog dialog_;
  ComPtr<IPropertyPageSite> site_;
};

}  // namespace tess
