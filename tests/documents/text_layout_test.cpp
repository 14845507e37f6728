#include "documents/text_layout.h"

#include <gtest/gtest.h>

#include <string>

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
