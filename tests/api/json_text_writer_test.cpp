#include "api/json_text_writer.h"

#include <gtest/gtest.h>

#include <limits>

namespace kodiva {
namespace {

// Writes a tree through the writer's calls, member by member, as a large reply is written.
void WriteTree(JsonTextWriter& writer, const ordered_json& value) {
  if (value.is_object()) {
    writer.BeginObject();
    for (const auto& [key, member] : value.items()) {
      writer.Key(key);
      WriteTree(writer, member);
    }
    writer.EndObject();
  } else if (value.is_array()) {
    writer.BeginArray();
    for (const ordered_json& element : value) WriteTree(writer, element);
    writer.EndArray();
  } else if (value.is_string()) {
    writer.Text(value.get_ref<const std::string&>());
  } else if (value.is_number_float()) {
    writer.Real(value.get<double>());
  } else if (value.is_number_integer()) {
    writer.Integer(value.get<std::int64_t>());
  } else if (value.is_boolean()) {
    writer.Bool(value.get<bool>());
  } else {
    writer.Value(value);
  }
}

std::string Written(const ordered_json& value) {
  std::string out;
  JsonTextWriter writer(out);
  WriteTree(writer, value);
  return out;
}

// What the JSON library itself writes for the tree: the reference every reply must match.
std::string LibraryDump(const ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string Bytes(std::initializer_list<int> bytes) {
  std::string text;
  for (int b : bytes) text += static_cast<char>(b);
  return text;
}

TEST(JsonTextWriterTest, TextsComeOutAsTheLibraryWritesThem) {
  std::string everyControl;
  for (int c = 0; c < 0x20; ++c) everyControl += static_cast<char>(c);
  const std::vector<std::string> texts = {
      "",
      "plain ASCII with spaces and digits 0123",
      "\"quoted\" and \\ backslash \\\" mixed",
      "\"\"\\\\\"<a href=\"x\">\\\"",  // escapes back to back, first and last
      everyControl,
      std::string("nul \0 inside", 11),
      "\x7f delete is not escaped",
      "</script> & <b> ' stay as they are",
      "Wanjik\xc5\xa9 \xe2\x80\x94 KES \xe2\x82\xac \xf0\x9f\x8f\xa0 \xef\xbf\xbd",  // 2-, 3-, 4-byte forms
      "\xed\x9f\xbf \xee\x80\x80 \xf4\x8f\xbf\xbf",  // last before the surrogates, private use, U+10FFFF
      "line\nbreak\r\ttab\b\f" + Bytes({0xc3, 0xa9}) + "\x01",
      "Jo" + Bytes({0xff}) + "n",                      // a byte that never starts UTF-8
      "end cut " + Bytes({0xe2, 0x82}),                // sequence cut off at the end
      "cut " + Bytes({0xe2, 0x82}) + "then text",       // cut off in the middle
      Bytes({0xc0, 0xaf}) + " overlong slash",         // overlong form
      Bytes({0xe0, 0x80, 0xaf}) + " overlong three",
      Bytes({0xed, 0xa0, 0x80}) + " surrogate",
      Bytes({0xf4, 0x90, 0x80, 0x80}) + " past U+10FFFF",
      Bytes({0xf5, 0x80}) + Bytes({0x80}) + " stray continuation",
      "\"" + Bytes({0xc3}) + "\"" + "\n" + Bytes({0xa9, 0xa9}),  // escapes around invalid bytes
  };
  for (const std::string& text : texts) {
    ordered_json value = text;
    EXPECT_EQ(Written(value), LibraryDump(value)) << LibraryDump(value);
    ordered_json member{{text, text}};  // as a key, too
    EXPECT_EQ(Written(member), LibraryDump(member)) << LibraryDump(member);
    EXPECT_EQ(DumpJson(member), LibraryDump(member));
    std::string keyedOnce;  // the name written once and copied, as a list writes its columns
    {
      JsonTextWriter writer(keyedOnce);
      writer.BeginObject();
      writer.Key(JsonKey(text));
      writer.Text(text);
      writer.EndObject();
    }
    EXPECT_EQ(keyedOnce, LibraryDump(member));
  }
}

// Whole numbers take a short way of their own; every number must still come out as the
// library writes it, whole or not, at the edges of that way and across its range.
TEST(JsonTextWriterTest, NumbersComeOutAsTheLibraryWritesThem) {
  std::vector<double> numbers = {0.0,    -0.0,       1.0,         -1.0,        15000.0,  1500.5,   0.1 + 0.2,
                                 1e-7,   1e14,       999999999999999.0,        -999999999999999.0,   1e15,
                                 -1e15,  1e15 + 2,   562949953421311.0,        4503599627370496.0,   9007199254740993.0,
                                 1e21,   1e300,      std::numeric_limits<double>::denorm_min(),
                                 std::numeric_limits<double>::max(),           std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::infinity(),      -std::numeric_limits<double>::infinity()};
  for (int whole = -2000; whole <= 100000; ++whole) numbers.push_back(whole);
  std::uint64_t state = 0x9e3779b97f4a7c15ull;  // fixed, so a failure repeats
  auto next = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state >> 11;  // 53 random bits
  };
  for (int i = 0; i < 200000; ++i) {
    double whole = static_cast<double>(next() % 1000000000000000ull);
    numbers.push_back(i % 2 ? whole : -whole);
    numbers.push_back(whole / 100);  // shillings and cents
    numbers.push_back(static_cast<double>(next() % (1ull << (i % 53 + 1))));
  }
  for (double number : numbers) {
    std::string out;
    JsonTextWriter(out).Real(number);
    ASSERT_EQ(out, LibraryDump(ordered_json(number))) << "for " << number;
  }
}

// Plain text is skipped eight bytes at a time: a byte that must be escaped or checked has to be
// found wherever it falls in such a word, and beside every boundary value.
TEST(JsonTextWriterTest, FindsEveryByteThatNeedsALookWhereverItFalls) {
  const std::vector<std::string> needles = {"\"",           "\\",       std::string(1, '\0'), "\x1f",
                                            "\n",           Bytes({0x80}), Bytes({0xff}),       Bytes({0xc3, 0xa9}),
                                            "\xe2\x82\xac", "\x7f",       " ",                  "!#[]"};
  for (const std::string& needle : needles)
    for (std::size_t position = 0; position < 17; ++position) {
      const std::string text = std::string(position, 'a') + needle + std::string(19 - position % 8, 'z');
      ordered_json value = text;
      EXPECT_EQ(Written(value), LibraryDump(value)) << "at " << position << ": " << LibraryDump(value);
    }
}

TEST(JsonTextWriterTest, WritesWhatTheWholeTreeDumpWrites) {
  const std::string invalidUtf8 = std::string("Jo") + '\xff' + "n" + '\xc3';
  const std::vector<ordered_json> cases = {
      ordered_json::object(),
      ordered_json::array(),
      ordered_json{{"a", ordered_json::array()}, {"b", ordered_json::object()}, {"c", nullptr}},
      ordered_json{{"zeta", 1}, {"alpha", 2}},  // insertion order kept
      ordered_json::array({1, 2.5, "x", true, false, nullptr, ordered_json::array({ordered_json::object()})}),
      ordered_json{{"money", ordered_json::array({15000.0, 0.1 + 0.2, 1e21, -0.0, 123456789.125, 1e-7})},
                   {"ints", ordered_json::array({std::int64_t{-5}, std::numeric_limits<std::int64_t>::max()})}},
      ordered_json{{"escapes", "\"Q\" \\ back\nline\ttab \x01\x1f </script> & <b>"},
                   {"utf8", "Wanjik\xc5\xa9 \xe2\x80\x94 KES"},
                   {"invalid", invalidUtf8}},
      ordered_json{{"rows", ordered_json::array({ordered_json{{"id", 1}, {"on", true}},
                                                  ordered_json{{"id", 2}, {"on", false}}})},
                   {"tail", "end"}},
  };
  for (const ordered_json& value : cases) {
    EXPECT_EQ(Written(value), LibraryDump(value)) << LibraryDump(value);
    EXPECT_EQ(DumpJson(value), LibraryDump(value));
  }
}

TEST(JsonTextWriterTest, BuiltPiecesSitAmongWrittenMembers) {
  ordered_json piece{{"x", 1}, {"y", ordered_json::array({"a", "b"})}};
  std::string out;
  JsonTextWriter writer(out);
  writer.BeginObject();
  writer.Key("first");
  writer.Value(piece);
  writer.Key("list");
  writer.BeginArray();
  writer.Value(piece);
  writer.Text("t");
  writer.Value(piece);
  writer.EndArray();
  writer.Key("last");
  writer.Value(piece);
  writer.EndObject();
  ordered_json expected{{"first", piece}, {"list", ordered_json::array({piece, "t", piece})}, {"last", piece}};
  EXPECT_EQ(out, LibraryDump(expected));
}

}  // namespace
}  // namespace kodiva
