// The list's layout: which lines are records, the order the moves run in,
// and that taking a record out leaves every other byte as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pending_list.h"

namespace {

using tspend::PendingList;
using tspend::PendingRecord;

std::vector<std::string> Sections(const PendingList& list) {
  std::vector<std::string> names;
  for (const PendingRecord& r : list.RecordsInMoveOrder()) names.push_back(r.section);
  return names;
}

TEST(MoveNumber, DecimalWithoutSignBlanksOrLeadingZeros) {
  const struct {
    const char* name;
    bool numbered;
    unsigned long number;
  } cases[] = {
      {"1", true, 1},          {"9", true, 9},        {"10", true, 10},        {"2147483647", true, 2147483647},
      {"2147483648", false, 0}, {"99999999999", false, 0}, {"0", false, 0},   {"01", false, 0},
      {"+1", false, 0},        {"-1", false, 0},      {"1 ", false, 0},        {"1a", false, 0},
      {"", false, 0},          {"abc", false, 0},     {"\xEF\xBC\x91", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("section \"") + c.name + "\"");
    unsigned long number = 0;
    EXPECT_EQ(c.numbered, tspend::MoveNumber(c.name, &number));
    if (c.numbered) {
      EXPECT_EQ(c.number, number);
    }
  }
}

TEST(PendingList, ReadsTheProfileFunctionsLayoutAndOrdersByNumber) {
  // As WritePrivateProfileStringA leaves it, with sections out of order and
  // "10" after "9" (not after "1").
  const std::string text =
      "[3]\r\nFROM=C:\\I\\$c.dll\r\nTO=C:\\I\\c.dll\r\n"
      "[10]\r\nFROM=C:\\I\\$j.dll\r\nTO=C:\\I\\j.dll\r\n"
      "[1]\r\nFROM=C:\\I\\$a.dll\r\nTO=C:\\I\\a.dll\r\n"
      "[9]\r\nFROM=C:\\I\\$i.dll\r\nTO=C:\\I\\i.dll\r\n"
      "[2]\r\nFROM=C:\\I\\$b.dll\r\nTO=C:\\I\\b.dll\r\n";
  const PendingList list(text);
  const std::vector<PendingRecord> records = list.RecordsInMoveOrder();
  ASSERT_EQ(5u, records.size());
  const char* const want[][3] = {{"1", "C:\\I\\$a.dll", "C:\\I\\a.dll"},
                                 {"2", "C:\\I\\$b.dll", "C:\\I\\b.dll"},
                                 {"3", "C:\\I\\$c.dll", "C:\\I\\c.dll"},
                                 {"9", "C:\\I\\$i.dll", "C:\\I\\i.dll"},
                                 {"10", "C:\\I\\$j.dll", "C:\\I\\j.dll"}};
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE("record " + std::to_string(i));
    EXPECT_EQ(want[i][0], records[i].section);
    EXPECT_TRUE(records[i].numbered);
    EXPECT_EQ(want[i][1], records[i].from);
    EXPECT_EQ(want[i][2], records[i].to);
    EXPECT_EQ(1, records[i].from_keys);
    EXPECT_EQ(1, records[i].to_keys);
  }
  EXPECT_EQ(text, list.Text());
  EXPECT_FALSE(list.empty());
}

TEST(PendingList, OtherNamesComeLastInFileOrderAndRepeatedNumbersKeepFileOrder) {
  const PendingList list(
      "[abc]\n[2]\nFROM=first two\n[01]\n[ 1 ]\n[2]\nFROM=second two\n[0]\n[]\n[x\nFROM=no header\n");
  EXPECT_EQ((std::vector<std::string>{"1", "2", "2", "abc", "01", "0", ""}), Sections(list));
  const std::vector<PendingRecord> records = list.RecordsInMoveOrder();
  EXPECT_EQ("first two", records[1].from);
  EXPECT_EQ("second two", records[2].from);
  // "[x" has no "]": an ordinary line of the section above it.
  EXPECT_EQ("no header", records[6].from);
}

TEST(PendingList, KeysAreCaseInsensitiveTrimmedAndCounted) {
  const struct {
    const char* body;
    const char* from;
    const char* to;
    int from_keys;
    int to_keys;
  } cases[] = {
      {"FROM=C:\\a\nTO=C:\\b\n", "C:\\a", "C:\\b", 1, 1},
      {"from=C:\\a\nTo=C:\\b\n", "C:\\a", "C:\\b", 1, 1},
      {"  FROM \t=  C:\\a b \t\r\nTO=\r\n", "C:\\a b", "", 1, 1},
      {"FROM=C:\\a\nFROM=C:\\z\nTO=C:\\b\n", "C:\\a", "C:\\b", 2, 1},
      {"FROM=C:\\a=b\n", "C:\\a=b", "", 1, 0},
      {";FROM=C:\\a\nFROM\nFROMX=1\nXTO=2\n", "", "", 0, 0},
      {"", "", "", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("body \"") + c.body + "\"");
    const PendingList list(std::string("[1]\n") + c.body);
    const std::vector<PendingRecord> records = list.RecordsInMoveOrder();
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(c.from, records[0].from);
    EXPECT_EQ(c.to, records[0].to);
    EXPECT_EQ(c.from_keys, records[0].from_keys);
    EXPECT_EQ(c.to_keys, records[0].to_keys);
  }
}

TEST(PendingList, AValueKeepsEveryByteButTheBlanksAround) {
  const std::string value("C:\\I\\$a\0b\x01\xB0\xA1.dll", 15);
  const PendingList list("[1]\nFROM=" + value + "\n");
  EXPECT_EQ(value, list.RecordsInMoveOrder()[0].from);
}

TEST(PendingList, RemovingTakesOutExactlyTheSectionsLines) {
  const std::string preamble = "\xEF\xBB\xBF; written by the engine\r\n\r\n";
  const std::string one = "[1]\r\nFROM=C:\\I\\$a\r\nTO=C:\\I\\a\r\n\r\n";
  const std::string two = "  [2]  \r\nFROM=C:\\I\\$b\r\nTO=C:\\I\\b\r\n";
  const std::string three = "[3]\nFROM=C:\\I\\$c\nTO=C:\\I\\c";  // no line end at the end
  PendingList list(preamble + one + two + three);
  EXPECT_EQ((std::vector<std::string>{"1", "2", "3"}), Sections(list));

  const std::vector<PendingRecord> records = list.RecordsInMoveOrder();
  list.Remove(records[1].id);
  EXPECT_EQ(preamble + one + three, list.Text());
  EXPECT_EQ((std::vector<std::string>{"1", "3"}), Sections(list));
  list.Remove(records[2].id);
  EXPECT_EQ(preamble + one, list.Text());
  EXPECT_FALSE(list.empty());
  list.Remove(records[0].id);
  EXPECT_EQ(preamble, list.Text());
  EXPECT_TRUE(list.empty()) << "lines above the first section are no record";
  EXPECT_TRUE(Sections(list).empty());
}

TEST(PendingList, RemovingOneOfTwoEqualNumbersTakesOutThatOne) {
  const std::string first = "[1]\nFROM=C:\\I\\$a\n";
  const std::string second = "[1]\nFROM=C:\\I\\$b\n";
  PendingList list(first + second);
  list.Remove(list.RecordsInMoveOrder()[1].id);
  EXPECT_EQ(first, list.Text());
}

TEST(PendingList, EmptyTextOrOnlyLinesAboveSectionsHoldsNoRecord) {
  for (const char* text : {"", "\r\n", "; nothing\r\nFROM=C:\\x\r\n", "\xEF\xBB\xBF"}) {
    SCOPED_TRACE(std::string("text \"") + text + "\"");
    const PendingList list(text);
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(list.RecordsInMoveOrder().empty());
    EXPECT_EQ(text, list.Text());
  }
}

}  // namespace
