/*
 * Finds, in a page's HTML text, the first object element whose class id starts with "clsid:", with
 * its width, height and param children. Tags and attribute names are searched in a lower-cased
 * copy, while values are cut from the original text, so their letter case survives. Offsets found
 * in the copy are used on the original, which holds because Lower maps each byte to exactly one
 * byte. Attribute reads one name=value pair and decodes entities. FindPageObject uses it for
 * classid, width and height, then hands the text up to "</object" to PageParams.
 */
#include "page_object.h"

#include <cctype>

namespace tess_pagehost {

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Entities are tried at each position in table order, and the output is never scanned again, so
// "&amp;lt;" gives "&lt;". An '&' that begins none of them is copied as it is.
std::string DecodeEntities(const std::string& text) {
  static const std::pair<const char*, char> kEntities[] = {
      {"&amp;", '&'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&lt;", '<'}, {"&gt;", '>'}};
  std::string out;
  for (std::string::size_type i = 0; i < text.size();) {
    bool replaced = false;
    for (const auto& e : kEntities) {
      const std::string entity = e.first;
      if (text.compare(i, entity.size(), entity) == 0) {
        out += e.second;
        i += entity.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

// The attribute `name` of one tag's text (between "<tag" and ">"), or
// nothing when absent.
bool Attribute(const std::string& tag, const std::string& name, std::string* value) {
  const std::string lower = Lower(tag);
  std::string::size_type at = 0;
  while ((at = lower.find(name, at)) != std::string::npos) {
    // The name must follow whitespace, so "data-width" is not read as "width" and
    // "name=\"xvalue\"" is not read as "value". The search moves past such a hit, and past a name
    // not followed by '=', and tries the next occurrence.
    const bool starts_word = at > 0 && std::isspace(static_cast<unsigned char>(lower[at - 1]));
    std::string::size_type i = at + name.size();
    while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
    if (!starts_word || i >= tag.size() || tag[i] != '=') {
      at += name.size();
      continue;
    }
    ++i;
    while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
    std::string::size_type end;
    // A quoted value runs to its matching quote, or to the end of the tag text when that quote is
    // missing. A bare value stops at whitespace or '/', so "value=v/" gives "v".
    if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
      const char quote = tag[i++];
      end = tag.find(quote, i);
      if (end == std::string::npos) end = tag.size();
    } else {
      end = i;
      while (end < tag.size() && !std::isspace(static_cast<unsigned char>(tag[end])) && tag[end] != '/') ++end;
    }
    *value = DecodeEntities(tag.substr(i, end - i));
    return true;
  }
  return false;
}

}  // namespace

PageParamList PageParams(const std::string& html) {
  PageParamList params;
  const std::string lower = Lower(html);
  std::string::size_type at = 0;
  // The tag text is what lies between "<param" (6 bytes) and the next '>', or the rest of the page
  // when there is none. Scanning resumes after that '>'.
  while ((at = lower.find("<param", at)) != std::string::npos) {
    const std::string::size_type end = html.find('>', at);
    const std::string tag = html.substr(at + 6, end == std::string::npos ? std::string::npos : end - at - 6);
    at = end == std::string::npos ? html.size() : end + 1;
    std::string name, value;
    // A param with no name is dropped; a missing value leaves `value` empty, so it is stored as
    // "".
    if (!Attribute(tag, "name", &name)) continue;
    Attribute(tag, "value", &value);
    params.emplace_back(name, value);
  }
  return params;
}

namespace {

// A dimension in pixels: leading decimal digits ("146", "146px"); 0 for
// anything else (a percentage among them).
int Dimension(const std::string& text) {
  int value = 0;
  size_t i = 0;
  // Digits stop being read once the value reaches 100000, which keeps the int from overflowing.
  // For example, "1234567" stops after 123456 and returns 123456; "40px" gives 40, and "50%" or
  // "auto" give 0.
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && value < 100000)
    value = value * 10 + (text[i++] - '0');
  if (i == 0 || (i < text.size() && text[i] == '%')) return 0;
  return value;
}

}  // namespace

bool FindPageObject(const std::string& html, PageObject* out) {
  const std::string lower = Lower(html);
  std::string::size_type at = 0;
  while ((at = lower.find("<object", at)) != std::string::npos) {
    const std::string::size_type tag_end = html.find('>', at);
    // 7 is the length of "<object". Without a '>', the tag text and the body both run to the end
    // of the page.
    const std::string tag = html.substr(at + 7, tag_end == std::string::npos ? std::string::npos : tag_end - at - 7);
    const std::string::size_type body = tag_end == std::string::npos ? html.size() : tag_end + 1;
    at = body;
    std::string class_id;
    // An object without a classid, or with one that does not begin with "clsid:" in any case, is
    // passed over, and the search goes on after its tag.
    if (!Attribute(tag, "classid", &class_id) || Lower(class_id.substr(0, 6)) != "clsid:") continue;
    PageObject object;
    object.class_id = class_id.substr(6);
    std::string dimension;
    if (Attribute(tag, "width", &dimension)) object.width = Dimension(dimension);
    if (Attribute(tag, "height", &dimension)) object.height = Dimension(dimension);
    const std::string::size_type close = lower.find("</object", body);
    // Params are looked for only up to the next "</object" after the tag, or to the end of the
    // page when there is no end tag.
    object.params = PageParams(html.substr(body, close == std::string::npos ? std::string::npos : close - body));
    *out = object;
    return true;
  }
  return false;
}

}  // namespace tess_pagehost
