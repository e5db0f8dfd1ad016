// A page's <param> list as a browser hands it to a control: an IPropertyBag
// from which the control reads its persisted properties. Names are matched
// without regard to letter case, as browsers match them; values are strings
// (VT_BSTR), converted to the type the control asks for when it asks for one.
// Writes are refused: a page's parameters are read only.
// A reference-counted object; the last Release deletes it.
#pragma once
#include <windows.h>
#include <ocidl.h>

#include <string>
#include <utility>
#include <vector>

namespace tess_pagehost {

class ParamBag : public IPropertyBag {
 public:
  // Names and values in the page's (ANSI) text.
  explicit ParamBag(const std::vector<std::pair<std::string, std::string>>& params);
  virtual ~ParamBag() = default;
  ParamBag(const ParamBag&) = delete;
  ParamBag& operator=(const ParamBag&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE Read(LPCOLESTR name, VARIANT* value, IErrorLog* log) override;
  HRESULT STDMETHODCALLTYPE Write(LPCOLESTR, VARIANT*) override { return E_ACCESSDENIED; }

 private:
  std::vector<std::pair<std::wstring, std::wstring>> params_;
  ULONG refs_ = 1;
};

}  // namespace tess_pagehost
