// The control's property table against what it must agree with and rules each
// row must keep, never against a copy of itself: the dispatch identifiers the
// type library's source (SarvikVT.idl) declares, names that stay apart where
// case does not count, the three names of a row naming one setting, and the
// lookup by dispatch identifier. What the stores write under these names is
// tested through the stores (settings_record_test.cpp, property_exchange_test
// .cpp) and the names through the registered type library
// (com_client_test.cpp). Builds and runs natively too.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "control_idl_text.h"
#include "property_table.h"

namespace {

using tess::control::FindByDispid;
using tess::control::PropertyInfo;
using tess::control::PropertyTable;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Row(const PropertyInfo& row) {
  return std::string("row ") + row.value_name + " (" + row.property_name + ", dispid " +
         std::to_string(row.dispid) + ")";
}

// The members of the dispatch interface in the IDL: its properties and its
// methods, each name with its id.
struct IdlMembers {
  std::map<std::string, long> properties;
  std::map<std::string, long> methods;
};

IdlMembers ReadDispatchInterface(const std::string& idl) {
  IdlMembers members;
  const size_t begin = idl.find("dispinterface _DSarvikVT\n");
  const size_t end = idl.find("};", begin);
  if (begin == std::string::npos || end == std::string::npos) return members;
  const std::string body = idl.substr(begin, end - begin);
  const size_t methodsAt = body.find("methods:");
  const std::regex property(R"(\[id\((\d+)\)\]\s*BSTR\s+(\w+)\s*;)");
  const std::regex method(R"(\[id\((\d+)\)\]\s*\w+\s+(\w+)\s*\()");
  const std::string properties = body.substr(0, methodsAt);
  const std::string methods = methodsAt == std::string::npos ? std::string() : body.substr(methodsAt);
  for (std::sregex_iterator it(properties.begin(), properties.end(), property), last; it != last; ++it)
    members.properties[(*it)[2]] = std::stol((*it)[1]);
  for (std::sregex_iterator it(methods.begin(), methods.end(), method), last; it != last; ++it)
    members.methods[(*it)[2]] = std::stol((*it)[1]);
  return members;
}

TEST(PropertyTable, DispatchIdsAreTheTypeLibrarysOwn) {
  const IdlMembers idl = ReadDispatchInterface(kControlIdlText);
  ASSERT_EQ(tess::control::kPropertyCount, idl.properties.size()) << "BSTR properties of _DSarvikVT in the IDL";
  ASSERT_FALSE(idl.methods.empty()) << "methods of _DSarvikVT in the IDL";
  for (const PropertyInfo& row : PropertyTable()) {
    SCOPED_TRACE(Row(row));
    const auto declared = idl.properties.find(row.property_name);
    ASSERT_NE(idl.properties.end(), declared) << "the IDL declares no such property";
    EXPECT_EQ(declared->second, row.dispid) << "the IDL's id";
  }
  // The methods' ids are no property's.
  for (const auto& m : idl.methods) EXPECT_EQ(nullptr, FindByDispid(m.second)) << m.first << " id " << m.second;
}

TEST(PropertyTable, FindByDispidFindsEachRowAndNothingElse) {
  for (const PropertyInfo& row : PropertyTable()) EXPECT_EQ(&row, FindByDispid(row.dispid)) << Row(row);
  for (long none : {-1L, 0L, static_cast<long>(tess::control::kPropertyCount) + 1, 0x7FFFFFFFL})
    EXPECT_EQ(nullptr, FindByDispid(none)) << none;
}

// Registry value names, parameter-file keys, property-bag names and dispatch
// names are all looked up without regard to case: two rows differing only in
// case would be one setting.
TEST(PropertyTable, NamesDifferWhereCaseDoesNotCount) {
  const struct {
    const char* column;
    const char* PropertyInfo::*name;
  } columns[] = {
      {"value name", &PropertyInfo::value_name},
      {"property name", &PropertyInfo::property_name},
      {"persisted name", &PropertyInfo::persisted_name},
  };
  for (const auto& c : columns) {
    std::set<std::string> seen;
    for (const PropertyInfo& row : PropertyTable()) {
      const std::string name = row.*c.name;
      EXPECT_FALSE(name.empty()) << c.column << " of " << Row(row);
      EXPECT_TRUE(seen.insert(Lower(name)).second) << c.column << " \"" << name << "\" twice";
    }
  }
}

// A setting's three names are one word: the property and the persisted name
// are the value name with an "s" before it (the persisted one may differ in
// case), so a slip in one column shows.
TEST(PropertyTable, EachRowsNamesNameOneSetting) {
  for (const PropertyInfo& row : PropertyTable()) {
    SCOPED_TRACE(Row(row));
    EXPECT_EQ(std::string("s") + row.value_name, row.property_name);
    EXPECT_EQ(Lower(row.property_name), Lower(row.persisted_name));
    for (const char* name : {row.value_name, row.property_name, row.persisted_name})
      for (const char* c = name; *c; ++c)
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(*c))) << "\"" << name << "\" is not a plain word";
  }
}

TEST(PropertyTable, EveryPropertyHasItsOwnRow) {
  for (std::size_t i = 0; i < tess::control::kPropertyCount; ++i) {
    const PropertyInfo& row = tess::control::PropertyTable()[i];
    SCOPED_TRACE(std::string("row ") + std::to_string(i + 1) + " " + row.value_name);
    EXPECT_EQ(i, tess::control::IndexOf(row.prop));
    EXPECT_EQ(&row, &tess::control::InfoOf(row.prop));
  }
}

}  // namespace
