// CSarvikVTPropPage: the control's property page, template 200 with the title
// "General" (string 200). It shows one line of text and exchanges no data
// with the control.
#pragma once
#include <windows.h>

#include "property_page.h"

namespace tess::control {

class CSarvikVTPropPage : public tess::PropertyPage {
 public:
  CSarvikVTPropPage();
  // The class factory's creation function.
  static HRESULT Create(REFIID riid, void** out);
};

}  // namespace tess::control
