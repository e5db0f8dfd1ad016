// Reads an extended dialog template (DLGTEMPLATEEX) from a module's resources
// as the dialog manager reads it, so that a test can check what was authored:
// the styles a control class changes at creation (a progress bar trades its
// client edge for a static edge) are still visible here.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace engine_test {

struct TemplateItem {
  DWORD exStyle = 0;
  DWORD style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  int id = 0;              // -1 for none
  std::string className;   // "Button", "Static", ... for the predefined atoms
  std::string text;
};

struct DialogTemplate {
  bool extended = false;   // DLGTEMPLATEEX
  DWORD exStyle = 0;
  DWORD style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  std::string caption;
  WORD pointSize = 0;
  std::string typeface;
  std::vector<TemplateItem> items;
};

// The template `id` of `module`; false when it is missing or not an extended
// template that can be read to its end.
bool ReadDialogTemplate(HMODULE module, int id, DialogTemplate* out);

}  // namespace engine_test
