// The language names of the engine's message files.
#include <gtest/gtest.h>

#include "language_names.h"

namespace {

TEST(MessageLanguageName, ByPrimaryLanguage) {
  const struct {
    unsigned languageId;
    const char* want;
  } cases[] = {
      {0x0404, "Chinese"},    {0x0804, "Chinese"},    {0x0407, "German"},  {0x0807, "German"},
      {0x040A, "Spanish"},    {0x0C0A, "Spanish"},    {0x0411, "Japanese"}, {0x0412, "Korean"},
      {0x0416, "Portuguese"}, {0x0816, "Portuguese"}, {0x0409, "English"}, {0x0809, "English"},
      {0x040C, "English"},    {0x0419, "English"},    {0x0000, "English"}, {0x0012, "Korean"},
      // Only the low ten bits count: bits above them are the sublanguage.
      {0xFC12, "Korean"},     {0x0412 | 0x10000, "Korean"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, MessageLanguageName(c.languageId)) << std::hex << c.languageId;
}

}  // namespace
