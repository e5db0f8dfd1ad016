// The page host's reading of a page's <object> element and its <param> list.
#include <gtest/gtest.h>

#include "page_object.h"

namespace {

using Params = std::vector<std::pair<std::string, std::string>>;

// The cases cover each quoting style, upper-case names, value before name, all five entities, a
// missing value, a value without a name (dropped), "xvalue" not taken for "value", spaces around
// '=', an unclosed quote running to the end, and text with no params.
TEST(PageParams, ReadsEveryParamInOrder) {
  const struct {
    const char* html;
    Params want;
  } cases[] = {
      {"<object><param name=\"sURL\" value=\"http://a/b\"><PARAM NAME='sShow' VALUE='true'/></object>",
       {{"sURL", "http://a/b"}, {"sShow", "true"}}},
      {"<param name=sDownType value=1>", {{"sDownType", "1"}}},
      {"<param value=\"x\" name=\"sLan\">", {{"sLan", "x"}}},
      {"<param name=\"sCompany\" value=\"A &amp; B &quot;C&quot; &lt;D&gt; &#39;E&#39;\">",
       {{"sCompany", "A & B \"C\" <D> 'E'"}}},
      {"<param name=\"sNoValue\">", {{"sNoValue", ""}}},
      {"<param value=\"orphan\">", {}},
      {"<param name=\"xvalue\" value=\"v\">", {{"xvalue", "v"}}},
      {"<param name = \"sByPass\"  value = \"TRUE\" >", {{"sByPass", "TRUE"}}},
      {"<param name=\"cut", {{"cut", ""}}},
      {"no params here", {}},
  };
  // The whole list is compared, so both the order and the count of params matter. The HTML is
  // printed when a case fails.
  for (const auto& c : cases) EXPECT_EQ(c.want, tess_pagehost::PageParams(c.html)) << c.html;
}

}  // namespace

// The sample checks that a param after </object> is left out. Other cases check that an object
// without a class id is passed over, that "40px" reads as 40 and "50%" as 0, that params run to
// the page's end without an end tag, and that "data-width" is not read as a width.
TEST(PageObject, FindsTheFirstControlObjectWithItsSizeAndParams) {
  const struct {
    const char* name;
    const char* html;
    bool found;
    const char* class_id;
    int width;
    int height;
    Params params;
  } cases[] = {
      {"sample",
       "<html><OBJECT id=\"SarvikVT\" CLASSID=\"clsid:6C46D0C1-1B3C-4D1E-AB6C-3ADEA4D86346\" width=\"146\" "
       "height='100'>\n<param name=\"sURL\" value=\"http://a/b\"><param name=sShow value=true></object>"
       "<param name=\"outside\" value=\"x\"></html>",
       true, "6C46D0C1-1B3C-4D1E-AB6C-3ADEA4D86346", 146, 100, {{"sURL", "http://a/b"}, {"sShow", "true"}}},
      {"an object without a class id comes first",
       "<object data=\"movie.swf\"><param name=\"a\" value=\"1\"></object>"
       "<object classid=\"clsid:11111111-2222-3333-4444-555555555555\" width=\"40px\" height=\"50%\"></object>",
       true, "11111111-2222-3333-4444-555555555555", 40, 0, {}},
      {"a class id that is not clsid:", "<object classid=\"java:Applet.class\"></object>", false, "", 0, 0, {}},
      {"no end tag", "<object classid='clsid:AB' width=7 height=8><param name=n value=v>", true, "AB", 7, 8,
       {{"n", "v"}}},
      {"no object", "<param name=\"n\" value=\"v\">", false, "", 0, 0, {}},
      {"data-width is not width", "<object data-width=\"9\" classid=\"clsid:AB\"></object>", true, "AB", 0, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tess_pagehost::PageObject object;
    // ASSERT returns from the whole test body, so a wrong found flag stops the remaining cases
    // too.
    ASSERT_EQ(c.found, tess_pagehost::FindPageObject(c.html, &object));
    // When nothing is found there are no fields to compare.
    if (!c.found) continue;
    EXPECT_EQ(c.class_id, object.class_id);
    EXPECT_EQ(c.width, object.width);
    EXPECT_EQ(c.height, object.height);
    EXPECT_EQ(c.params, object.params);
  }
}
