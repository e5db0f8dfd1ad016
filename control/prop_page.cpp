/*
 * Builds the control's property page from its dialog template and caption string, and gives the
 * class factory its creation function.
 */
#include "prop_page.h"

#include "control_resources.h"

namespace tess::control {

CSarvikVTPropPage::CSarvikVTPropPage() : PropertyPage(IDD_PROPPAGE_SARVIKVT, IDS_SARVIKVT_PPG_CAPTION) {}

HRESULT CSarvikVTPropPage::Create(REFIID riid, void** out) {
  return tess::CreateComObject<CSarvikVTPropPage>(riid, out);
}

}  // namespace tess::control
