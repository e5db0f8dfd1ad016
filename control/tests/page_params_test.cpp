// The demo's reading of a page's <param> list.
#include <gtest/gtest.h>

#include "page_params.h"

namespace {

using Params = std::vector<std::pair<std::string, std::string>>;

// Params are read in document order, with tag and attribute names in any case, values in either
// kind of quote or none, the two attributes in either order, and entities decoded. A param without
// a name is skipped, one without a value gets "", and a tag cut off after its name still yields
// that name.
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
  for (const auto& c : cases) EXPECT_EQ(c.want, tess_demo::PageParams(c.html)) << c.html;
}

}  // namespace
