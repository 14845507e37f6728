/*
 * Builds HTML and SVG fragments as strings, ready to be placed in a larger page. Text from the
 * profile is trimmed and cut first and escaped last, just before it enters the markup, so a cut
 * cannot split an entity. The stamp is drawn in a 150 by 150 box around the centre 75,75, and its
 * letters are placed one by one by rotating them about that point.
 */
#include "documents/html_blocks.h"

#include <string>

#include "common/text.h"
#include "documents/number_text.h"
#include "documents/utf8_chars.h"

namespace kodiva {

namespace {

constexpr const char* kSvgNamespace = "xmlns=\"http://www.w3.org/2000/svg\"";
// At 34 characters the 33 gaps share 196 degrees, about 5.94 degrees each.
constexpr std::size_t kStampNameLimit = 34;

std::string SvgOpen(const std::string& width, const std::string& height, const std::string& viewBox,
                    const std::string& style) {
  return "<svg width=\"" + width + "\" height=\"" + height + "\" viewBox=\"" + viewBox + "\" style=\"" + style +
         "\" " + kSvgNamespace + ">";
}

// The letter spacing along an arc: `spread` degrees shared by the gaps, never wider than `cap`.
// Single precision on purpose: the angles printed on the stamp follow from it.
float ArcStep(std::size_t count, float spread, float cap) {
  // Also keeps the division below from dividing by zero when there is a single character.
  if (count <= 1) return 0.0f;
  // For the top arc, 10 characters would get 21.8 degrees each and are held to 7.2, so short names
  // stay together at the top. From 29 characters on, the spread decides: 196 / 28 = 7.
  float step = spread / static_cast<float>(count - 1);
  return step > cap ? cap : step;
}

// Degrees clockwise about the stamp's centre; 0 leaves a glyph straight above or below it,
// depending on its y.
std::string Rotation(double angle) { return "rotate(" + FixedDecimals(angle, 2) + " 75 75)"; }

std::string StampGlyphs(const std::string& top, const std::string& bottom) {
  std::string glyphs;

  // Split before escaping, so that "&" stays one glyph and is not spread along the arc as the five
  // characters of its entity.
  std::vector<std::string> topChars = SplitChars(top);
  std::size_t n = topChars.size();
  float topStep = ArcStep(n, 196.0f, 7.2f);
  for (std::size_t i = 0; i < n; ++i) {
    // Centres the text on the vertical axis: three characters stand at -7.2, 0 and 7.2 degrees.
    double angle = static_cast<double>(i) * topStep - static_cast<double>(n - 1) * topStep * 0.5;
    std::string glyph = HtmlEscape(topChars[i]);
    // A blank draws nothing, but its index still counts, which leaves the gap between words.
    if (glyph == " ") continue;
    glyphs += "<text x=\"75\" y=\"26.2\" text-anchor=\"middle\" transform=\"" + Rotation(angle) + "\">" + glyph +
              "</text>";
  }

  std::vector<std::string> bottomChars = SplitChars(bottom);
  std::size_t m = bottomChars.size();
  float bottomStep = ArcStep(m, 124.0f, 5.6f);
  for (std::size_t i = 0; i < m; ++i) {
    // The sign is reversed against the top arc: below the centre a clockwise turn moves a glyph
    // left, so the first character needs the largest angle. With a 10-character date there are 23
    // characters, running from 61.6 down to -61.6 degrees.
    double angle = static_cast<double>(m - 1) * bottomStep * 0.5 - static_cast<double>(i) * bottomStep;
    if (bottomChars[i] == " ") continue;
    std::string glyph = bottomChars[i] == "*" ? "&#8226;" : HtmlEscape(bottomChars[i]);
    glyphs += "<text x=\"75\" y=\"130.2\" text-anchor=\"middle\" font-size=\"7.2\" transform=\"" + Rotation(angle) +
              "\">" + glyph + "</text>";
  }

  // The stars fill the gaps between the two texts: the top one reaches at most 98 degrees to
  // either side, and the bottom one begins at about 118 when its date has 10 characters.
  for (const char* starAngle : {"-112", "112"})
    glyphs += std::string("<text x=\"75\" y=\"27\" text-anchor=\"middle\" font-size=\"8.5\" transform=\"rotate(") +
              starAngle + " 75 75)\">&#9733;</text>";
  return glyphs;
}

}  // namespace

// Since apostrophes stay as they are, attributes holding this text must be in double quotes.
std::string HtmlEscape(std::string_view text) { return EscapeMarkup(text, false); }

std::string BrandColor(const TPropertySettings& profile) {
  std::string brand = Trim(profile.brandColor);
  return brand.empty() ? kDefaultBrandColor : brand;
}

std::string LogoHtml(const TPropertySettings& profile, int size) {
  std::string px = std::to_string(size);
  if (!Trim(profile.logoDataURI).empty()) {
    // Escaped so a stored value can never close the attribute; a real data URI has none of
    // the escaped characters and comes through unchanged.
    return "<img src=\"" + HtmlEscape(profile.logoDataURI) + "\" alt=\"Property Logo\" style=\"width:" + px +
           "px;height:" + px + "px;object-fit:contain;border-radius:10px;display:block\">";
  }
  // The crest is drawn on a 72-unit grid and scaled to size by the viewBox. The gradient's id and
  // the url() in the fill must stay the same name.
  return SvgOpen(px, px, "0 0 72 72", "display:block") +
         "<defs><linearGradient id=\"zidiCrest\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\">"
         "<stop offset=\"0%\" stop-color=\"" +
         HtmlEscape(BrandColor(profile)) +
         "\"/><stop offset=\"100%\" stop-color=\"#0f766e\"/></linearGradient></defs>"
         "<rect x=\"8\" y=\"8\" width=\"56\" height=\"56\" rx=\"14\" fill=\"url(#zidiCrest)\"/>"
         "<path d=\"M18 35 L36 19 L54 35\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"4.2\" "
         "stroke-linecap=\"round\" stroke-linejoin=\"round\"/>"
         "<path d=\"M24 33 V52 H48 V33\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"3.6\" "
         "stroke-linejoin=\"round\"/>"
         "<rect x=\"32.5\" y=\"40\" width=\"7\" height=\"12\" rx=\"1.5\" fill=\"#ffffff\"/></svg>";
}

std::string StampSvg(const TPropertySettings& profile, std::string_view dateText) {
  // Escaped once here, because the colour goes into many attributes below.
  std::string b = HtmlEscape(BrandColor(profile));
  std::string top = FirstChars(ToUpper(Trim(profile.propertyName)), kStampNameLimit);
  std::string bottom = "MANAGEMENT * " + FirstChars(Trim(dateText), 10);

  std::string svg = SvgOpen("146", "146", "0 0 150 150", "display:block;opacity:0.88");
  // Tilts the whole stamp by 8 degrees, on top of each letter's own rotation.
  svg += "<g transform=\"rotate(-8 75 75)\">";
  svg += "<circle cx=\"75\" cy=\"75\" r=\"68\" fill=\"none\" stroke=\"" + b + "\" stroke-width=\"3\"/>";
  svg += "<circle cx=\"75\" cy=\"75\" r=\"63\" fill=\"none\" stroke=\"" + b +
         "\" stroke-width=\"1\" stroke-dasharray=\"3,2\"/>";
  // The lettering runs between this ring and the dashed one at radius 63.
  svg += "<circle cx=\"75\" cy=\"75\" r=\"40\" fill=\"none\" stroke=\"" + b + "\" stroke-width=\"1.6\"/>";
  svg += "<g font-family=\"sans-serif\" font-size=\"7.8\" font-weight=\"800\" fill=\"" + b + "\">" +
         StampGlyphs(top, bottom) + "</g>";
  svg += "<line x1=\"45\" y1=\"63\" x2=\"105\" y2=\"63\" stroke=\"" + b +
         "\" stroke-width=\"0.9\" stroke-opacity=\"0.5\"/>";
  svg += "<text x=\"75\" y=\"74\" text-anchor=\"middle\" font-family=\"sans-serif\" font-size=\"10.5\" "
         "font-weight=\"900\" letter-spacing=\"0.6\" fill=\"" +
         b + "\">OFFICIAL</text>";
  svg += "<text x=\"75\" y=\"86\" text-anchor=\"middle\" font-family=\"sans-serif\" font-size=\"9.0\" "
         "font-weight=\"800\" letter-spacing=\"1.0\" fill=\"" +
         b + "\">RECEIVED</text>";
  svg += "<line x1=\"45\" y1=\"91\" x2=\"105\" y2=\"91\" stroke=\"" + b +
         "\" stroke-width=\"0.9\" stroke-opacity=\"0.5\"/>";
  svg += "</g></svg>";
  return svg;
}

// Draws a pattern from the bytes, not a readable code: different characters can give the same
// bars, as "A" and "Y" do. For "A" (65) the bars are 3 and 1 wide, at x 4 and 9, and the picture
// is 16 wide. Empty text gives an 8-wide picture without bars.
std::string BarcodeSvg(std::string_view text) {
  int x = 4;
  std::string bars;
  auto addBar = [&](int width) {
    bars += "<rect x=\"" + std::to_string(x) + "\" y=\"2\" width=\"" + std::to_string(width) +
            "\" height=\"26\" fill=\"#0f172a\"/>";
    x += width + 2;
  };
  for (char c : text) {
    // Unsigned, so the remainder cannot be negative and the first bar is 1 to 3 wide for any byte.
    auto byte = static_cast<unsigned char>(c);
    addBar(byte % 3 + 1);
    addBar((byte & 4) ? 2 : 1);
  }
  // x already includes the gap after the last bar, so this adds the right margin to it.
  std::string width = std::to_string(x + 4);
  return SvgOpen(width, "30", "0 0 " + width + " 30", "display:block") + bars + "</svg>";
}

}  // namespace kodiva
