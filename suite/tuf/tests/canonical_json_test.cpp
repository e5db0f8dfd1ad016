// The canonical form that signatures cover, byte for byte, and the strict
// reading of JSON text.
#include "canonical_json.h"

#include <gtest/gtest.h>

namespace tess::tuf {
namespace {

// Reads the text and then writes its canonical form. It returns the canonical bytes, or the
// failing step's reason prefixed "read: " or "canonical: ", so one string comparison checks both
// the output and the step that refused.
std::string Canonical(const std::string& text) {
  nlohmann::json value;
  std::string reason, out;
  if (!ReadJson(text, value, reason)) return "read: " + reason;
  if (!CanonicalJson(value, out, reason)) return "canonical: " + reason;
  return out;
}

// Each row pairs input text with its exact canonical bytes. Members are sorted by raw byte order,
// so "B" (0x42) and "_type" (0x5F) precede "a" (0x61), and the name starting 0xC3 comes last. Only
// quote and backslash are escaped, and full 64-bit integers are kept.
TEST(CanonicalJsonTest, WritesTheExactSignedForm) {
  const struct {
    const char* row;
    std::string text;
    std::string want;
  } cases[] = {
      {"members sorted, whitespace dropped", "{ \"b\" : 1,\n \"a\" : [ true , null , \"x\" ] }",
       "{\"a\":[true,null,\"x\"],\"b\":1}"},
      {"names sorted by their bytes", R"({"é":1,"a":2,"B":3,"_type":4})", "{\"B\":3,\"_type\":4,\"a\":2,\"\xc3\xa9\":1}"},
      {"nested objects sorted too", R"({"z":{"y":1,"x":{"b":2,"a":1}}})", R"({"z":{"x":{"a":1,"b":2},"y":1}})"},
      {"only quote and backslash escaped", R"(["a\"b\\c\/d"])", "[\"a\\\"b\\\\c/d\"]"},
      {"control characters stand raw", R"(["\n\t\u0001"])", std::string("[\"\n\t\x01\"]", 7)},
      {"unicode escapes become UTF-8", R"(["\u00e9\ud83d\ude00"])", "[\"\xc3\xa9\xf0\x9f\x98\x80\"]"},
      {"negative and large integers", "[-5, 0, 18446744073709551615, -9223372036854775808]",
       "[-5,0,18446744073709551615,-9223372036854775808]"},
      {"empty containers", R"({"a":{},"b":[],"c":""})", R"({"a":{},"b":[],"c":""})"},
      {"a bare string", R"("x")", R"("x")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.want, Canonical(c.text)) << c.row;
  }
}

TEST(CanonicalJsonTest, RefusesWhatHasNoSingleSignedForm) {
  // deep nests 40 arrays, past the 32-level bound that reading reports. fine nests 20, within it,
  // and comes back unchanged, since empty arrays have nothing to rewrite.
  std::string deep(40, '[');
  deep += std::string(40, ']');
  std::string fine(20, '[');
  fine += std::string(20, ']');
  // Some rows are refused only at the canonical step (fractions, exponents, values past 64 bits).
  // Others are refused at reading (a repeated name in one object, bad UTF-8, trailing text,
  // comments, empty input).
  const struct {
    const char* row;
    std::string text;
    std::string want;
  } cases[] = {
      {"fraction", R"({"a":1.5})", "canonical: holds a number that is not an integer"},
      {"integer written as a fraction", R"({"a":1.0})", "canonical: holds a number that is not an integer"},
      {"exponent", "[1e3]", "canonical: holds a number that is not an integer"},
      {"beyond 64 bits", "[18446744073709551616]", "canonical: holds a number that is not an integer"},
      {"a name twice", R"({"a":1,"b":{"c":1,"c":2}})", "read: names the member \"c\" twice in one object"},
      {"same name in sibling objects is fine", R"([{"c":1},{"c":2}])", R"([{"c":1},{"c":2}])"},
      {"invalid UTF-8", "[\"\xff\"]", "read: is not valid JSON"},
      {"text after the value", R"({"a":1} {})", "read: is not valid JSON"},
      {"comment", "[1] // no", "read: is not valid JSON"},
      {"empty", "", "read: is not valid JSON"},
      {"too deep", deep, "read: is nested deeper than 32 levels"},
      {"deep but within bounds", fine, fine},
  };
  // Rows that succeed expect the input's canonical bytes in place of a reason.
  for (const auto& c : cases) {
    EXPECT_EQ(c.want, Canonical(c.text)) << c.row;
  }
}

}  // namespace
}  // namespace tess::tuf
