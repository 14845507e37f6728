/*
 * Checks case-blind comparison and search, where only ASCII letters are folded, and the trimming
 * of white space.
 */
#include "common/text.h"

#include <gtest/gtest.h>

namespace kodiva {
namespace {

TEST(TextTest, ComparesAndSearchesWithoutRegardToAsciiCase) {
  struct Case {
    std::string_view text, word;
    bool equals, contains;
  } cases[] = {
      {"Details", "details", true, true},
      {"TRANSACTION DETAILS", "details", false, true},  // at the very end
      {"Detail", "details", false, false},                // one letter short
      {"de tails", "details", false, false},
      {"\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9", false, false},  // letters past ASCII keep their case
      {"", "", true, true},
      {"abc", "", false, true},
  };
  // An empty word is contained in any text but equals only an empty one, as the last two rows
  // show.
  for (const Case& c : cases) {
    EXPECT_EQ(EqualsNoCase(c.text, c.word), c.equals) << c.text << " / " << c.word;
    EXPECT_EQ(ContainsNoCase(c.text, c.word), c.contains) << c.text << " / " << c.word;
  }
  // Tabs and carriage returns go as well as spaces, but the space inside the text stays.
  EXPECT_EQ(TrimmedView("\t Paid In \r"), "Paid In");
  EXPECT_EQ(TrimmedView(" \n "), "");
}

}  // namespace
}  // namespace kodiva
