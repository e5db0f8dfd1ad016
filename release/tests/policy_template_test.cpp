// The group-policy templates against the suite's one list of policy values:
// every value the suite reads has a policy of the right kind in the ADMX, the
// ADMX has no policy the suite does not read, and each language file defines
// every string and presentation the ADMX refers to.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "policy_values.h"

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

const char* KindName(tess::PolicyKind kind) {
  switch (kind) {
    case tess::PolicyKind::kList: return "list";
    case tess::PolicyKind::kText: return "text";
    case tess::PolicyKind::kNumber: return "decimal";
  }
  return "?";
}

// Every match of `pattern`'s first group in `text`.
std::set<std::string> Captures(const std::string& text, const std::string& pattern) {
  std::set<std::string> found;
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
    found.insert((*it)[1].str());
  return found;
}

std::string Attribute(const std::string& tag, const char* name) {
  const std::regex re(std::string("\\b") + name + "=\"([^\"]*)\"");
  std::smatch m;
  return std::regex_search(tag, m, re) ? m[1].str() : std::string();
}

struct TemplateValue {
  std::string kind;    // "list", "text" or "decimal"
  std::string policy;  // the policy it belongs to
};

// The registry value each policy element writes, by the name the suite reads:
// a list's subkey name, a text's or number's value name. Problems (an element
// outside the suite's key, a policy not for the machine) go to `problems`.
std::map<std::string, TemplateValue> ValuesOfTemplate(const std::string& admx, std::string* problems) {
  std::map<std::string, TemplateValue> values;
  const std::string policy_key = Lower(tess::kPolicyKeyPath);
  const std::regex policy_re("<policy\\s([^>]*)>([\\s\\S]*?)</policy>");
  const std::regex element_re("<(list|text|decimal)\\s([^>]*)/?>");
  for (auto p = std::sregex_iterator(admx.begin(), admx.end(), policy_re); p != std::sregex_iterator(); ++p) {
    const std::string head = (*p)[1].str();
    const std::string body = (*p)[2].str();
    const std::string name = Attribute(head, "name");
    if (Attribute(head, "class") != "Machine") *problems += name + ": not a machine policy\n";
    if (Lower(Attribute(head, "key")) != policy_key) *problems += name + ": key is not the suite's policy key\n";
    int elements = 0;
    for (auto e = std::sregex_iterator(body.begin(), body.end(), element_re); e != std::sregex_iterator(); ++e) {
      ++elements;
      const std::string kind = (*e)[1].str();
      const std::string attributes = (*e)[2].str();
      std::string value;
      if (kind == "list") {
        const std::string key = Attribute(attributes, "key");
        if (Lower(key).rfind(policy_key + "\\", 0) != 0) {
          *problems += name + ": list key outside the suite's policy key: " + key + "\n";
          continue;
        }
        value = key.substr(policy_key.size() + 1);
        // Values named "1", "2", ... as the suite reads them.
        if (attributes.find("valuePrefix=\"\"") == std::string::npos)
          *problems += name + ": list values are not numbered (valuePrefix=\"\")\n";
      } else {
        if (!Attribute(attributes, "key").empty()) *problems += name + ": element writes under another key\n";
        value = Attribute(attributes, "valueName");
      }
      if (!values.emplace(value, TemplateValue{kind, name}).second)
        *problems += name + ": writes " + value + ", which another policy writes too\n";
    }
    if (elements != 1) *problems += name + ": " + std::to_string(elements) + " elements, expected one\n";
  }
  return values;
}

std::string Admx() { return ReadText(std::string(TESS_ADMX_DIR) + "/TessarinSuiteVT.admx"); }

TEST(PolicyTemplate, HasExactlyTheValuesTheSuiteReads) {
  const std::string admx = Admx();
  ASSERT_FALSE(admx.empty()) << TESS_ADMX_DIR;
  std::string problems;
  const std::map<std::string, TemplateValue> in_template = ValuesOfTemplate(admx, &problems);
  EXPECT_EQ("", problems);
  std::set<std::string> in_code;
  for (const tess::PolicyValue& v : tess::kPolicyValues) {
    SCOPED_TRACE(v.name);
    in_code.insert(v.name);
    const auto found = in_template.find(v.name);
    if (found == in_template.end()) {
      ADD_FAILURE() << "the suite reads " << v.name << " but the ADMX has no policy for it";
      continue;
    }
    EXPECT_EQ(KindName(v.kind), found->second.kind) << "policy " << found->second.policy;
  }
  for (const auto& [value, where] : in_template)
    EXPECT_TRUE(in_code.count(value)) << "the ADMX policy " << where.policy << " writes " << value
                                      << ", which the suite does not read";
}

TEST(PolicyTemplate, EachLanguageDefinesEveryStringAndPresentation) {
  const std::string admx = Admx();
  ASSERT_FALSE(admx.empty());
  const std::set<std::string> strings = Captures(admx, "\\$\\(string\\.([A-Za-z0-9_]+)\\)");
  const std::set<std::string> presentations = Captures(admx, "\\$\\(presentation\\.([A-Za-z0-9_]+)\\)");
  const std::set<std::string> element_ids = Captures(admx, "<(?:list|text|decimal)\\s[^>]*\\bid=\"([^\"]+)\"");
  ASSERT_FALSE(strings.empty());
  ASSERT_EQ(std::size(tess::kPolicyValues), presentations.size());

  const struct {
    const char* language;
  } cases[] = {{"en-US"}, {"ko-KR"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    const std::string adml = ReadText(std::string(TESS_ADMX_DIR) + "/" + c.language + "/TessarinSuiteVT.adml");
    ASSERT_FALSE(adml.empty());
    const std::set<std::string> defined = Captures(adml, "<string id=\"([^\"]+)\"");
    for (const std::string& id : strings) EXPECT_TRUE(defined.count(id)) << "string " << id << " is missing";
    for (const std::string& id : defined) EXPECT_TRUE(strings.count(id)) << "string " << id << " is never used";
    const std::set<std::string> shown = Captures(adml, "<presentation id=\"([^\"]+)\"");
    EXPECT_EQ(presentations, shown);
    // Each presentation shows the element of its policy, every element once.
    const std::set<std::string> refs = Captures(adml, "refId=\"([^\"]+)\"");
    EXPECT_EQ(element_ids, refs);
  }
}

}  // namespace
