// The suite's pure text functions, identity and addresses.

#include <gtest/gtest.h>

#include <regex>

#include "platform/network.h"
#include "suite/business_customers.h"
#include "suite/kestro_manager.h"
#include "suite/open_url.h"
#include "suite/shell_assets.h"
#include "suite/suite_router.h"
#include "suite/suite_server.h"
#include "suite/suite_text.h"
#include "support/fake_program.h"
#include "support/temp_dir.h"

namespace kodiva {
namespace {

struct TextCase {
  std::string input;
  std::string expected;
};

// The secret is trimmed before it is measured, so the padded abcdefgh still counts as eight
// characters and is hidden whole. Nine is the first length to show its first five and last four.
// One character and eight give the same eight stars, so the mask does not tell a short secret's
// length.
TEST(SuiteTextTest, MaskSecretShowsAtMostTheEndsOfALongSecret) {
  for (const auto& [input, expected] : std::vector<TextCase>{
           {"", ""},
           {"   ", ""},
           {"a", "********"},
           {"abcdefgh", "********"},
           {"  abcdefgh  ", "********"},
           {"abcdefghi", "abcde...fghi"},
           {"sk_live_0123456789abcd", "sk_li...abcd"},
       })
    EXPECT_EQ(MaskSecret(input), expected) << "[" << input << "]";
}

// Encoding works on bytes, not characters: the accented e is two bytes in UTF-8 and gives two
// escapes. A space becomes %20 and a plus is itself escaped, so the two stay distinct.
TEST(SuiteTextTest, UrlEncodeKeepsOnlyUnreservedBytes) {
  for (const auto& [input, expected] : std::vector<TextCase>{
           {"a b&c~", "a%20b%26c~"},
           {"AZaz09-._~", "AZaz09-._~"},
           {"+254 7/?=", "%2B254%207%2F%3F%3D"},
           {"é", "%C3%A9"},
           {"", ""},
       })
    EXPECT_EQ(UrlEncode(input), expected) << input;
}

// Done last, the ampersand step would escape the ampersands of the entities just written for
// quotes and angle brackets. Input that already looks like an entity gets no special treatment and
// is escaped again.
TEST(SuiteTextTest, XmlEscapeReplacesTheAmpersandFirst) {
  EXPECT_EQ(XmlEscape("Tom & \"Jerry\" <b>'s</b>"), "Tom &amp; &quot;Jerry&quot; &lt;b&gt;&apos;s&lt;/b&gt;");
  EXPECT_EQ(XmlEscape("&lt;"), "&amp;lt;");
  EXPECT_EQ(XmlEscape("plain"), "plain");
}

// Everything but digits is dropped first. A leading 0 then gives way to 254, so 0700000001 becomes
// +254700000001; nine digits starting with 7 or 1 get 254 in front; the other numbers here only
// get the plus. With no digits left the result is empty, not a lone plus.
TEST(SuiteTextTest, NormalizeKenyanPhoneGivesTheInternationalForm) {
  for (const auto& [input, expected] : std::vector<TextCase>{
           {"0700 000 001", "+254700000001"},
           {"254700000001", "+254700000001"},
           {"700000001", "+254700000001"},
           {"110000001", "+254110000001"},
           {"44 20 0000 0000", "+442000000000"},
           {"+254-712-345-678", "+254712345678"},
           {"800000001", "+800000001"},  // nine digits not starting 7 or 1: not taken for Kenyan
           {"no digits", ""},
           {"", ""},
       })
    EXPECT_EQ(NormalizeKenyanPhone(input), expected) << input;
  EXPECT_EQ(DigitsOnly("a1-b2 c3"), "123");
}

TEST(SuiteTextTest, Sha256HexMatchesTheStandardVectors) {
  EXPECT_EQ(Sha256HexOfText("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(Sha256HexOfText(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(SuiteTextTest, MachineIdHasItsFormAndDependsOnTheFolderAndTheUser) {
  const std::regex form("KSM-[0-9A-F]{12}");
  std::string id = ComputeMachineId("", "", "", "", "/opt/kodiva/");
  EXPECT_TRUE(std::regex_match(id, form)) << id;
  EXPECT_EQ(id, ComputeMachineId("", "", "", "", "/opt/kodiva/"));  // stable
  EXPECT_NE(id, ComputeMachineId("", "", "", "", "/home/wanjiru/kodiva/"));
  EXPECT_NE(id, ComputeMachineId("", "", "wanjiru", "", "/opt/kodiva/"));
  // The names are separated, so moving text from one input to the next changes the id.
  EXPECT_NE(ComputeMachineId("ab", "", "", "", "/x/"), ComputeMachineId("a", "b", "", "", "/x/"));
}

TEST(SuiteTextTest, TheManagerTakesItsIdentityFromTheEnvironmentAndItsFolder) {
  testing::TempDir dir;
  // The id depends on these four variables, so they are fixed here; otherwise it would follow the
  // machine that runs the test. The unset ones count as empty text.
  testing::ScopedEnv computer("COMPUTERNAME", std::nullopt), host("HOSTNAME", "plot-office"),
      user("USER", "wanjiru"), userName("USERNAME", std::nullopt);
  // The slug is trimmed and lowercased, the name only trimmed. The folder comes without a closing
  // slash and gets one before the id is computed from it.
  TKestroManager manager("  KODIVA ", " Kodiva ", dir.Path().string(), 18965);
  std::string baseDir = dir.Path().string() + "/";
  EXPECT_EQ(manager.BaseDir(), baseDir);
  EXPECT_EQ(manager.AppSlug(), "kodiva");
  EXPECT_EQ(manager.AppName(), "Kodiva");
  EXPECT_EQ(manager.MachineId(), ComputeMachineId("", "plot-office", "wanjiru", "", baseDir));
}

TEST(SuiteTextTest, TheLanAddressIsTheFirstPrivateLookingOne) {
  using List = std::vector<std::string>;
  EXPECT_EQ(ChooseLanAddress(List{"127.0.0.1", "172.31.5.9", "192.168.1.4"}), "172.31.5.9");
  EXPECT_EQ(ChooseLanAddress(List{"127.0.0.1", "10.0.0.7"}), "10.0.0.7");
  EXPECT_EQ(ChooseLanAddress(List{"127.0.0.1", "169.254.10.20", "8.8.8.8"}), "127.0.0.1");
  EXPECT_EQ(ChooseLanAddress(List{}), "127.0.0.1");
}

TEST(SuiteTextTest, TheSuiteServerBaseComesFromTheEnvironmentWhenSet) {
  struct Case {
    std::optional<std::string> variable;
    std::string expected;
  };
  // Spaces around the value are trimmed and one closing slash or backslash is cut; a blank value
  // counts as unset.
  for (const auto& [variable, expected] : std::vector<Case>{
           {std::nullopt, suite_server::kDefaultBaseUrl},
           {"   ", suite_server::kDefaultBaseUrl},
           {" http://127.0.0.1:9000/ ", "http://127.0.0.1:9000"},
           {"https://suite.example.test\\", "https://suite.example.test"},
           {"https://suite.example.test//", "https://suite.example.test/"},  // only one is removed
       }) {
    testing::ScopedEnv base("KESTRO_API_BASE", variable);
    EXPECT_EQ(TKestroManager::ApiBaseUrl(), expected) << variable.value_or("(unset)");
  }
  EXPECT_EQ(std::string(suite_server::kDefaultBaseUrl).back() == '/', false);
  EXPECT_EQ(UrlHost("https://suite.example.test:8443/api"), "suite.example.test");
  EXPECT_EQ(UrlHost("http://127.0.0.1:9000"), "127.0.0.1");
}

TEST(SuiteTextTest, SuiteServerPathsFollowTheAppSlug) {
  EXPECT_EQ(suite_server::UpdateManifestPath("kodiva"),
            "/api/suite/kodiva/update-manifest?os=linux-x64&current=1.2.0");
  EXPECT_EQ(suite_server::VaultDownloadPath("kodiva", "b7"), "/api/suite/kodiva/cloud-backup/download/b7");
  EXPECT_EQ(suite_server::VaultDeletePath("kodiva", "b7"), "/api/suite/kodiva/cloud-backup/delete/b7");
  EXPECT_EQ(suite_server::TeamSyncPushPath("kodiva"), "/api/suite/kodiva/cloud-sync/push");
  EXPECT_EQ(suite_server::ProductPagePath("kodiva"), "/apps/kodiva");
}

TEST(SuiteTextTest, TheMspaceEndpointPrefersTheEnvironmentThenTheStoredSetting) {
  ordered_json stored{{"mspaceEndpoint", " https://sms.example.test/send/ "}};
  // A setting of spaces only must fall through to the built-in address, just like a null settings
  // pointer.
  ordered_json blank{{"mspaceEndpoint", "  "}};
  {
    testing::ScopedEnv variable("KESTRO_MSPACE_URL", " http://127.0.0.1:7000/send/ ");
    EXPECT_EQ(TKestroManager::SmsEndpointUrl(&stored), "http://127.0.0.1:7000/send");
  }
  testing::ScopedEnv variable("KESTRO_MSPACE_URL", std::nullopt);
  EXPECT_EQ(TKestroManager::SmsEndpointUrl(&stored), "https://sms.example.test/send");
  EXPECT_EQ(TKestroManager::SmsEndpointUrl(&blank), "https://api.mspace.co.ke/smsapi/v2/sendtext");
  EXPECT_EQ(TKestroManager::SmsEndpointUrl(nullptr), "https://api.mspace.co.ke/smsapi/v2/sendtext");
}

// Names are compared whole and without regard to case: ID answers for id, identity does not. The
// value runs to the next ampersand, so a later equals sign stays in it. A missing and an empty
// parameter both give empty text.
TEST(SuiteTextTest, QueryParamTakesTheFirstPieceByNameWithoutDecoding) {
  struct Case {
    std::string query, name, expected;
  };
  for (const auto& [query, name, expected] : std::vector<Case>{
           {"id=CUST-1&id=CUST-2", "id", "CUST-1"},
           {"ID=a%20b", "id", "a%20b"},
           {"x=1&id=", "id", ""},
           {"identity=9", "id", ""},
           {"a=b=c", "a", "b=c"},
           {"", "id", ""},
       })
    EXPECT_EQ(QueryParam(query, name), expected) << query;
}

// A lone CR, a lone LF and a CRLF pair each count as one line end; taking the pair as two would
// add blank lines. The last line gets its end even if the input has none.
TEST(SuiteTextTest, ShellTextIsSentAsCrLfLines) {
  EXPECT_EQ(AsCrLfLines("a\nb"), "a\r\nb\r\n");
  EXPECT_EQ(AsCrLfLines("a\r\nb\r\n"), "a\r\nb\r\n");
  EXPECT_EQ(AsCrLfLines("a\rb\n\nc"), "a\r\nb\r\n\r\nc\r\n");
  EXPECT_EQ(AsCrLfLines(""), "");
}

TEST(SuiteTextTest, OnlyPlainHttpAddressesMayBeOpened) {
  struct Case {
    std::string url;
    bool openable;
  };
  // The rows with a dollar sign, quote, backtick or line break carry an accepted scheme, so they
  // show that the characters are checked as well as the scheme, which is matched without regard to
  // case.
  for (const auto& [url, openable] : std::vector<Case>{
           {"https://kodiva.co.ke/help", true},
           {"HTTP://192.168.1.4:18965/", true},
           {"file:///etc/passwd", false},
           {"javascript:alert(1)", false},
           {"ftp://example.test", false},
           {"https://example.test/?a=$(id)", false},
           {"https://example.test/\"x", false},
           {"https://example.test/'x", false},
           {"https://example.test/`x`", false},
           {"https://example.test/\nx", false},
           {"", false},
       })
    EXPECT_EQ(IsOpenableBrowserUrl(url), openable) << url;
}

TEST(SuiteTextTest, ANewCustomerIdIsTheLocalTimeToTheMillisecond) {
  {
    testing::ScopedEnv zone("TZ", "Africa/Nairobi");
    // The C library keeps the zone it read last, so it must be told to read TZ again, here and
    // once more after the scope ends, or later tests would run in Nairobi time.
    tzset();
    EXPECT_EQ(NewCustomerId(1765879200123), "CUST-20251216130000123");  // 10:00 UTC is 13:00 in Nairobi
    // The milliseconds are padded to three digits: 7 is written 007, which keeps the ids equally
    // long.
    EXPECT_EQ(NewCustomerId(1765879200007), "CUST-20251216130000007");
  }
  tzset();
}

}  // namespace
}  // namespace kodiva
