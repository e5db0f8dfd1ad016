// The <param name="..." value="..."> elements of a web page's <object>
// element, as a browser hands them to the control it creates. Enough of HTML
// for the demo's sample pages: attributes in double or single quotes or bare,
// names matched without regard to letter case, and the entities &amp; &quot;
// &#39; &lt; &gt;. No Windows API here.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace tess_demo {

// Every <param> of the page in document order, as (name, value).
std::vector<std::pair<std::string, std::string>> PageParams(const std::string& html);

}  // namespace tess_demo
