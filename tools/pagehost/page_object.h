// What a browser reads from a page for an embedded control: the first
// <object> element that names its class as classid="clsid:...", its width
// and height, and its <param name="..." value="..."> children in document
// order. Enough of HTML for pages that embed the control: attributes in
// double or single quotes or bare, element and attribute names without regard
// to letter case, and the entities &amp; &quot; &#39; &lt; &gt;. No Windows
// API here.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace tess_pagehost {

using PageParamList = std::vector<std::pair<std::string, std::string>>;

struct PageObject {
  std::string class_id;  // the text after "clsid:", as written ("6C46D0C1-...")
  int width = 0;         // pixels; 0 when the attribute is missing or not a number
  int height = 0;
  PageParamList params;  // the <param>s between <object> and </object>
};

// The first <object> element with a "clsid:" class id; false when there is none.
bool FindPageObject(const std::string& html, PageObject* out);

// Every <param> of `html` in document order, as (name, value); a <param>
// without a name is skipped, one without a value has "".
PageParamList PageParams(const std::string& html);

}  // namespace tess_pagehost
