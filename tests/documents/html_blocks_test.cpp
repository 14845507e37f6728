/*
 * Fixes the exact markup of the logo, stamp and barcode used in documents, together with the
 * escaping they rely on. A property profile or a plain text goes in and a string comes out, so
 * many tests compare the whole string, and a change in attribute order or number format fails
 * them. For the stamp, TopGlyph, BottomGlyph and BottomLegend20250305 build the expected text,
 * while TopArc works the other way and reads angles and letters back out of a finished drawing.
 */
#include "documents/html_blocks.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace kodiva {
namespace {

const std::string kNs = "xmlns=\"http://www.w3.org/2000/svg\"";

TEST(HtmlEscapeTest, EscapesMarkupCharactersOnceAndLeavesTheApostrophe) {
  EXPECT_EQ(HtmlEscape("A&B <\"x\">"), "A&amp;B &lt;&quot;x&quot;&gt;");
  EXPECT_EQ(HtmlEscape("Mama's Plot"), "Mama's Plot");
  EXPECT_EQ(HtmlEscape("&amp;"), "&amp;amp;");  // an entity typed by the user stays visible as typed
  EXPECT_EQ(HtmlEscape(""), "");
  EXPECT_EQ(HtmlEscape("Kilimani Ūmoja"), "Kilimani Ūmoja");
}

TEST(LogoHtmlTest, EmptyLogoDrawsTheCrestInTheDefaultBlue) {
  TPropertySettings profile;
  // A colour of blanks alone is empty after trimming, so it selects the default just as an unset
  // one does.
  profile.brandColor = "   ";
  const std::string expected =
      "<svg width=\"68\" height=\"68\" viewBox=\"0 0 72 72\" style=\"display:block\" " + kNs + ">" +
      "<defs><linearGradient id=\"zidiCrest\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\">"
      "<stop offset=\"0%\" stop-color=\"#1d4ed8\"/><stop offset=\"100%\" stop-color=\"#0f766e\"/>"
      "</linearGradient></defs>"
      "<rect x=\"8\" y=\"8\" width=\"56\" height=\"56\" rx=\"14\" fill=\"url(#zidiCrest)\"/>"
      "<path d=\"M18 35 L36 19 L54 35\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"4.2\" "
      "stroke-linecap=\"round\" stroke-linejoin=\"round\"/>"
      "<path d=\"M24 33 V52 H48 V33\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"3.6\" stroke-linejoin=\"round\"/>"
      "<rect x=\"32.5\" y=\"40\" width=\"7\" height=\"12\" rx=\"1.5\" fill=\"#ffffff\"/>"
      "</svg>";
  EXPECT_EQ(LogoHtml(profile, 68), expected);
}

TEST(LogoHtmlTest, CrestTakesTheTrimmedBrandColourEscaped) {
  TPropertySettings profile;
  // The quote would close the attribute and let the tag through. Trimming removes the outer blanks
  // and escaping handles the rest.
  profile.brandColor = " #0a0\"><script> ";
  std::string crest = LogoHtml(profile, 64);
  EXPECT_NE(crest.find("stop-color=\"#0a0&quot;&gt;&lt;script&gt;\""), std::string::npos) << crest;
  EXPECT_EQ(crest.find("<script>"), std::string::npos);
}

TEST(LogoHtmlTest, UploadedLogoIsAnImageAtTheRequestedSize) {
  TPropertySettings profile;
  profile.logoDataURI = "data:image/png;base64,iVBORw0KGgo+/A==";
  // Base64 uses +, / and =, none of which is escaped, so the image data arrives unchanged.
  EXPECT_EQ(LogoHtml(profile, 64),
            "<img src=\"data:image/png;base64,iVBORw0KGgo+/A==\" alt=\"Property Logo\" "
            "style=\"width:64px;height:64px;object-fit:contain;border-radius:10px;display:block\">");
}

TEST(LogoHtmlTest, LogoValueCannotBreakOutOfItsAttribute) {
  TPropertySettings profile;
  profile.logoDataURI = "x\" onerror=\"alert(1)\"><b>&";
  std::string img = LogoHtml(profile, 40);
  EXPECT_EQ(img,
            "<img src=\"x&quot; onerror=&quot;alert(1)&quot;&gt;&lt;b&gt;&amp;\" alt=\"Property Logo\" "
            "style=\"width:40px;height:40px;object-fit:contain;border-radius:10px;display:block\">");
}

// Expected markup for one letter of the upper arc. The letter is placed at the top, 48.8 units
// above the centre (75, 75), and then turned about that centre, so a negative angle puts it to the
// left. The angle is passed as text to fix its two decimals.
std::string TopGlyph(const std::string& angle, const std::string& glyph) {
  return "<text x=\"75\" y=\"26.2\" text-anchor=\"middle\" transform=\"rotate(" + angle + " 75 75)\">" + glyph +
         "</text>";
}

// The lower arc starts 55.2 units below the centre. A positive SVG rotation is clockwise, which
// moves a glyph at the bottom to the left, so angles fall from left to right here while they rise
// on the upper arc.
std::string BottomGlyph(const std::string& angle, const std::string& glyph) {
  return "<text x=\"75\" y=\"130.2\" text-anchor=\"middle\" font-size=\"7.2\" transform=\"rotate(" + angle +
         " 75 75)\">" + glyph + "</text>";
}

// "MANAGEMENT * 2025-03-05": 23 characters, step 124/22 capped to 5.6, first glyph at 61.60,
// the asterisk a bullet at 0.00, both spaces skipped.
std::string BottomLegend20250305() {
  // 22 steps of 5.6 span 123.2 degrees, half of which is 61.60. A skipped space still uses up its
  // step: those at 5.60 and -5.60 leave the gaps on either side of the bullet.
  const std::vector<std::pair<std::string, std::string>> glyphs = {
      {"61.60", "M"},  {"56.00", "A"},  {"50.40", "N"},  {"44.80", "A"},  {"39.20", "G"},  {"33.60", "E"},
      {"28.00", "M"},  {"22.40", "E"},  {"16.80", "N"},  {"11.20", "T"},  {"0.00", "&#8226;"},
      {"-11.20", "2"}, {"-16.80", "0"}, {"-22.40", "2"}, {"-28.00", "5"}, {"-33.60", "-"}, {"-39.20", "0"},
      {"-44.80", "3"}, {"-50.40", "-"}, {"-56.00", "0"}, {"-61.60", "5"}};
  std::string out;
  for (const auto& [angle, glyph] : glyphs) out += BottomGlyph(angle, glyph);
  return out;
}

TEST(StampSvgTest, ShortNameStampInTheDefaultBlue) {
  TPropertySettings profile;
  // The blanks around the name must not count as letters, or the arc would be spread and centred
  // differently.
  profile.propertyName = "  Baraka  ";
  const std::string b = "#1d4ed8";
  // "BARAKA": 196/5 exceeds the cap, so 7.2 degrees apart, centred on the top.
  const std::string top = TopGlyph("-18.00", "B") + TopGlyph("-10.80", "A") + TopGlyph("-3.60", "R") +
                          TopGlyph("3.60", "A") + TopGlyph("10.80", "K") + TopGlyph("18.00", "A");
  // The stars fill the gaps between the arcs: the upper one reaches at most 98 degrees from the
  // top, and this legend begins at 180 - 61.6 = 118.4.
  const std::string stars =
      "<text x=\"75\" y=\"27\" text-anchor=\"middle\" font-size=\"8.5\" transform=\"rotate(-112 75 75)\">&#9733;</text>"
      "<text x=\"75\" y=\"27\" text-anchor=\"middle\" font-size=\"8.5\" transform=\"rotate(112 75 75)\">&#9733;</text>";
  const std::string expected =
      "<svg width=\"146\" height=\"146\" viewBox=\"0 0 150 150\" style=\"display:block;opacity:0.88\" " + kNs + ">" +
      "<g transform=\"rotate(-8 75 75)\">" +
      "<circle cx=\"75\" cy=\"75\" r=\"68\" fill=\"none\" stroke=\"" + b + "\" stroke-width=\"3\"/>" +
      "<circle cx=\"75\" cy=\"75\" r=\"63\" fill=\"none\" stroke=\"" + b +
      "\" stroke-width=\"1\" stroke-dasharray=\"3,2\"/>" +
      "<circle cx=\"75\" cy=\"75\" r=\"40\" fill=\"none\" stroke=\"" + b + "\" stroke-width=\"1.6\"/>" +
      "<g font-family=\"sans-serif\" font-size=\"7.8\" font-weight=\"800\" fill=\"" + b + "\">" + top +
      BottomLegend20250305() + stars + "</g>" +
      "<line x1=\"45\" y1=\"63\" x2=\"105\" y2=\"63\" stroke=\"" + b + "\" stroke-width=\"0.9\" stroke-opacity=\"0.5\"/>" +
      "<text x=\"75\" y=\"74\" text-anchor=\"middle\" font-family=\"sans-serif\" font-size=\"10.5\" font-weight=\"900\" "
      "letter-spacing=\"0.6\" fill=\"" + b + "\">OFFICIAL</text>" +
      "<text x=\"75\" y=\"86\" text-anchor=\"middle\" font-family=\"sans-serif\" font-size=\"9.0\" font-weight=\"800\" "
      "letter-spacing=\"1.0\" fill=\"" + b + "\">RECEIVED</text>" +
      "<line x1=\"45\" y1=\"91\" x2=\"105\" y2=\"91\" stroke=\"" + b + "\" stroke-width=\"0.9\" stroke-opacity=\"0.5\"/>" +
      "</g></svg>";
  // A receipt passes its full time stamp; only the date reaches the legend.
  EXPECT_EQ(StampSvg(profile, "2025-03-05 14:30:12"), expected);
}

// Collects the angle and glyph of each upper letter in drawing order. The pattern requires
// y="26.2" with no font size, so the lower legend and the stars do not match.
std::vector<std::pair<std::string, std::string>> TopArc(const std::string& svg) {
  // The pattern contains a bracket followed by a quote, which would end a plain raw string, hence
  // the "re" delimiter. The iterator keeps a pointer to this regex, so it has to be a named object
  // that outlives the loop.
  std::regex glyph(R"re(<text x="75" y="26\.2" text-anchor="middle" transform="rotate\(([-0-9.]+) 75 75\)">([^<]*)</text>)re");
  std::vector<std::pair<std::string, std::string>> found;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), glyph); it != std::sregex_iterator(); ++it)
    found.emplace_back((*it)[1], (*it)[2]);
  return found;
}

TEST(StampSvgTest, LongNameIsCutTo34UpperCaseLettersSpreadOver196Degrees) {
  TPropertySettings profile;
  // Small and capital letters are mixed to show that the cut comes out in capitals: 26 letters and
  // then A to H make 34.
  profile.propertyName = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";  // 40 characters
  auto arc = TopArc(StampSvg(profile, "2025-03-05"));
  // Stops the test on a wrong count, because the fixed indexes 16 and 17 below would otherwise
  // read past the end.
  ASSERT_EQ(arc.size(), 34u);
  std::string letters;
  for (const auto& [angle, glyph] : arc) letters += glyph;
  EXPECT_EQ(letters, "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGH");
  // 196/33 degrees apart: the ends stand at -98 and 98, the middle pair half a step off zero.
  EXPECT_EQ(arc.front().first, "-98.00");
  EXPECT_EQ(arc.back().first, "98.00");
  // 196/33 is about 5.94, and half of that is 2.97. With an even number of letters none stands at
  // zero.
  EXPECT_EQ(arc[16].first, "-2.97");
  EXPECT_EQ(arc[17].first, "2.97");
}

TEST(StampSvgTest, ArcAnglesFollowTheCapSkipSpacesAndEscapeGlyphs) {
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> arc;
  };
  // A single letter has no gaps to divide the arc by and stands at 0. "Tumaini 10" has 10
  // characters, so 9 steps of 7.2 start at -32.40, and its space would stand at 18.00, which is
  // why the angles jump from 10.80 to 25.20. The ampersand takes one place although its escaped
  // form is five characters long.
  const std::vector<Case> cases = {
      {"q", {{"0.00", "Q"}}},
      {"Tumaini 10", {{"-32.40", "T"}, {"-25.20", "U"}, {"-18.00", "M"}, {"-10.80", "A"}, {"-3.60", "I"},
                      {"3.60", "N"}, {"10.80", "I"}, {"25.20", "1"}, {"32.40", "0"}}},
      {"A&B", {{"-7.20", "A"}, {"0.00", "&amp;"}, {"7.20", "B"}}},
  };
  for (const Case& c : cases) {
    TPropertySettings profile;
    profile.propertyName = c.name;
    EXPECT_EQ(TopArc(StampSvg(profile, "2025-03-05")), c.arc) << c.name;
  }
}

TEST(BarcodeSvgTest, LetterAGivesTwoBarsAndWidth16) {
  // "A" is 65: 65 mod 3 = 2 gives a first bar of width 3, and bit 2 is clear, so the second has
  // width 1. The first bar starts at 4 and ends at 7, and a gap of 2 puts the second at 9.
  EXPECT_EQ(BarcodeSvg("A"), "<svg width=\"16\" height=\"30\" viewBox=\"0 0 16 30\" style=\"display:block\" " + kNs +
                                 "><rect x=\"4\" y=\"2\" width=\"3\" height=\"26\" fill=\"#0f172a\"/>"
                                 "<rect x=\"9\" y=\"2\" width=\"1\" height=\"26\" fill=\"#0f172a\"/></svg>");
}

TEST(BarcodeSvgTest, WorksOnBytesAndWidensWithEachOne) {
  // "E" is 69: 69 mod 3 = 0 gives width 1, bit 2 set gives width 2.
  EXPECT_NE(BarcodeSvg("E").find("<rect x=\"4\" y=\"2\" width=\"1\" height=\"26\" fill=\"#0f172a\"/>"
                                 "<rect x=\"7\" y=\"2\" width=\"2\" height=\"26\" fill=\"#0f172a\"/>"),
            std::string::npos);
  // An empty text still gives a valid drawing, 8 units wide, with no bars to add to it.
  EXPECT_NE(BarcodeSvg("").find("width=\"8\" height=\"30\" viewBox=\"0 0 8 30\""), std::string::npos);
  // "ū" is two bytes (0xC5 0xAB), so four bars.
  std::string two = BarcodeSvg("\xC5\xAB");
  std::size_t rects = 0;
  // Searching again from p + 1 steps past the match just found; starting at p would find the same
  // one forever.
  for (std::size_t p = two.find("<rect"); p != std::string::npos; p = two.find("<rect", p + 1)) ++rects;
  EXPECT_EQ(rects, 4u);
}

}  // namespace
}  // namespace kodiva
