#include "documents/text_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "documents/word_wrap.h"

namespace kodiva {
namespace {

TEST(PadRightTest, PadsCutsAndCountsCharactersNotBytes) {
  struct Case {
    std::string text;
    int width;
    std::string expected;
  };
  const Case cases[] = {
      {"Rent", 7, "Rent   "},
      {"Security Deposit", 8, "Security"},
      {"abc", 3, "abc"},
      {"abc", 0, ""},
      {"abc", -4, ""},
      {"Wanjirū", 9, "Wanjirū  "},      // ū is one character of two bytes
      {"Njūgūna", 3, "Njū"},            // never cut inside a letter
  };
  for (const Case& c : cases) EXPECT_EQ(PadRight(c.text, c.width), c.expected) << c.text << " / " << c.width;
}

TEST(WrapTextTest, LongWordIsCutAtColumn42AndTheRestIndented) {
  const std::string word(50, 'x');
  EXPECT_EQ(WrapText(word, 2), std::string(42, 'x') + "\r\n" + "  xxxxxxxx\r\n");
}

TEST(WrapTextTest, WrapsAtWordsFlushesBeforeCuttingAndIgnoresExtraSpaces) {
  struct Case {
    std::string text;
    int indent;
    std::string expected;
  };
  const Case cases[] = {
      {"", 2, ""},
      {"   ", 0, ""},
      {"  short   text  ", 4, "short text\r\n"},
      // 38 + " Only" would make 43.
      {"In Words: Kenya Shillings Ten Thousand Only", 2, "In Words: Kenya Shillings Ten Thousand\r\n  Only\r\n"},
      // A pending line is flushed before a word that needs cutting; its pieces are indented.
      {"Ref: " + std::string(45, 'A'), 6,
       "Ref:\r\n      " + std::string(36, 'A') + "\r\n      " + std::string(9, 'A') + "\r\n"},
      // Exactly 42 characters stay on one line.
      {std::string(20, 'a') + " " + std::string(21, 'b'), 0, std::string(20, 'a') + " " + std::string(21, 'b') + "\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(WrapText(c.text, c.indent), c.expected) << c.text;
}

// The wrap looks at each character a bounded number of times, whatever the words: counted
// through the only view of the text it has, not timed.
TEST(WrapRangesTest, LooksAtEachCharacterAtMostTwice) {
  struct Case {
    const char* name;
    std::size_t count;
    std::size_t wordLength;  // a space after every wordLength characters; 0 for one single word
  };
  const Case cases[] = {{"OneMillionCharacterWord", 1000000, 0}, {"ShortWords", 200000, 7}, {"LineLongWords", 200000, 43}};
  for (const Case& c : cases) {
    std::size_t looks = 0;
    auto isSpace = [&](std::size_t i) {
      ++looks;
      return c.wordLength > 0 && i % (c.wordLength + 1) == c.wordLength;
    };
    auto lines = WrapRanges(c.count, isSpace, 6, 42, 10);
    EXPECT_LE(looks, 2 * c.count + 2) << c.name;
    std::size_t written = 0;
    for (const TWrapLine& line : lines) {
      EXPECT_LE(line.width, 42u) << c.name;
      for (auto [begin, end] : line.words) written += end - begin;
    }
    // Every character but the spaces is written exactly once.
    std::size_t spaces = c.wordLength > 0 ? c.count / (c.wordLength + 1) : 0;
    EXPECT_EQ(written, c.count - spaces) << c.name;
  }
}

TEST(WrapTextTest, AVeryLongWordBecomesFullLinesOfTheRoll) {
  const std::size_t length = 200000;
  const std::string word(length, 'w');
  const std::string wrapped = WrapText(word, 6);
  // 42 on the first line, then 36 after the indent on every other line.
  const std::size_t lines = 1 + (length - 42 + 35) / 36;
  EXPECT_EQ(wrapped.size(), length + (lines - 1) * 6 + lines * 2);
  EXPECT_EQ(wrapped.substr(0, 44), std::string(42, 'w') + "\r\n");
}

TEST(CenterTextTest, CentresEachLineAndDropsEmptyText) {
  EXPECT_EQ(CenterText("Baraka Court"), "               Baraka Court\r\n");  // (42-12)/2 = 15
  EXPECT_EQ(CenterText("Kasarani, Nairobi"), "            Kasarani, Nairobi\r\n");  // (42-17)/2 = 12
  EXPECT_EQ(CenterText(""), "");
  EXPECT_EQ(CenterText(std::string(42, 'z')), std::string(42, 'z') + "\r\n");
  EXPECT_EQ(CenterText("Paybill 522533 Account: your house number please"),
            "Paybill 522533 Account: your house number\r\n"
            "                  please\r\n");  // 41 characters: no margin; "please": (42-6)/2 = 18
}

TEST(LabelLineTest, EmptyValueLeavesTheLabelAndColonWithoutTrailingSpace) {
  EXPECT_EQ(LabelLine("Tenant Name", ""), "Tenant Name      :\r\n");
  EXPECT_EQ(LabelLine("  Tenant Name  ", "   "), "Tenant Name      :\r\n");
}

TEST(LabelLineTest, ValuesWrapIn23ColumnsUnderTheLabel) {
  struct Case {
    std::string label, value, expected;
  };
  const Case cases[] = {
      {"House", "A1", "House            : A1\r\n"},
      {"An Overly Long Label Text", "x", "An Overly Long La: x\r\n"},
      {"Tenant Name", "Margaret Wanjiku Njeri Otieno",
       "Tenant Name      : Margaret Wanjiku Njeri\r\n"
       "                   Otieno\r\n"},
      {"M-Pesa Code", std::string(30, 'Q'),
       "M-Pesa Code      : " + std::string(23, 'Q') + "\r\n" + "                   " + std::string(7, 'Q') + "\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(LabelLine(c.label, c.value), c.expected) << c.label;
}

}  // namespace
}  // namespace kodiva
