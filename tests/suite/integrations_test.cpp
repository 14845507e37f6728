// Integration settings: the save rules, and secrets that never come back in clear.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "suite/integrations.h"
#include "suite/suite_fixture.h"

namespace kodiva::testing {
namespace {

// Follows an integration setting from the posted body to the stored file and to the view shown to
// the client. Save posts to the server, Stored reads the file with secrets in clear, and View
// reads the info document, where a secret appears only as a flag and, for some, a mask. The
// IntegrationRulesTest cases leave HTTP out and call ApplyIntegrationSettings on a fresh copy of
// IntegrationDefaults. Saves merge into what is stored, so each later step of a test relies on the
// earlier ones.
class IntegrationsTest : public SuiteApiFixture {
 protected:
  void Save(const Json& body) {
    SuiteReplyOnWire reply = Post("/api/kestro/integrations", body);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.json,
              Json({{"ok", true}, {"message", "Saved Paystack, MSpace Bulk SMS & Hardware preferences."}}));
  }
  Json View() { return Call("GET", "/api/kestro/info").json["integrations"]; }
  Json Stored() { return Json::parse(ReadText(DataFile("kestro_integrations.json"))); }
};

TEST_F(IntegrationsTest, ASecretIsStoredOwnerOnlyShownMaskedKeptWhenLeftEmptyAndClearedByItsFlag) {
  const std::string secret = "sk_live_a1b2c3d4e5f6g7h8";
  Save({{"paystackSecretKey", " " + secret + " "}, {"paystackPublicKey", " pk_live_1 "}});
  Json view = View();
  EXPECT_EQ(view["paystackSecretConfigured"], true);
  // The mask is the first five characters, three dots and the last four: "sk_li", "...", "g7h8".
  EXPECT_EQ(view["paystackSecretMask"], "sk_li...g7h8");
  EXPECT_EQ(view["paystackPublicKey"], "pk_live_1");
  // The raw reply is searched, so the secret is found under whatever member it might appear.
  EXPECT_EQ(Call("GET", "/api/kestro/info").raw.find(secret), std::string::npos) << "the secret left the server";
  EXPECT_EQ(Stored()["paystackSecretKey"], secret);
  struct stat info {};
  stat(DataFile("kestro_integrations.json").c_str(), &info);
  // Read and write for the owner and nothing for anyone else, because the file holds the secret in
  // clear.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // The client never receives the secret and cannot send it back, so blank has to mean
  // "unchanged"; otherwise every save of another field would erase it.
  Save({{"paystackSecretKey", "   "}, {"paystackPublicKey", "pk_live_2"}});  // the form sent the field back empty
  EXPECT_EQ(Stored()["paystackSecretKey"], secret);

  Save({{"paystackSecretKey", "sk_new_value_999"}, {"clearPaystackSecret", true}});  // clearing wins
  view = View();
  EXPECT_EQ(view["paystackSecretConfigured"], false);
  EXPECT_EQ(view["paystackSecretMask"], "");
  // Clearing stores an empty string and keeps the member in the file.
  EXPECT_EQ(Stored()["paystackSecretKey"], "");
}

TEST_F(IntegrationsTest, TheViewHoldsNoSecretAndSuppliesDefaults) {
  // The three secrets are shown differently. The one of eight characters is masked whole, since
  // its first five and last four would give it all away; the longer key shows both ends; the
  // passkey has a flag but no mask.
  Save({{"paypalClientSecret", "12345678"}, {"mspaceApiKey", "mk-0123456789012345678"}, {"syncPasskey", "pass"}});
  Json view = View();
  std::vector<std::string> keys;
  for (auto& [key, value] : view.items()) keys.push_back(key);
  // Names and order are both pinned, so a member added to the view has to be added here as well,
  // which brings any newly exposed setting to notice.
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "paystackPublicKey", "paystackSecretConfigured", "paystackSecretMask", "paystackCurrency",
                      "paypalClientId", "paypalSecretConfigured", "paypalSecretMask", "paypalMode", "mspaceEndpoint",
                      "mspaceApiKeyConfigured", "mspaceApiKeyMask", "mspaceUsername", "mspaceSenderId",
                      "mspaceMethod", "smsProvider", "smsProviderConfig", "emailProvider", "emailProviderConfig",
                      "waProvider", "waProviderConfig", "defaultSmsChannel", "defaultPrinter", "modemPort",
                      "syncRoomCode", "syncPasskeyConfigured", "cloudSyncEnabled", "lastCloudSyncAt",
                      "syncReplayRoleId", "notificationsEnabled"}));
  EXPECT_EQ(view["paypalSecretMask"], "********");
  EXPECT_EQ(view["mspaceApiKeyMask"], "mk-01...5678");
  EXPECT_EQ(view["syncPasskeyConfigured"], true);
  EXPECT_EQ(view["smsProvider"], "mspace");
  EXPECT_EQ(view["emailProvider"], "resend");
  EXPECT_EQ(view["waProvider"], "direct_wa");
  EXPECT_EQ(view["syncReplayRoleId"], "cashier");
  EXPECT_EQ(view["emailProviderConfig"], Json::object());
  EXPECT_EQ(view["mspaceEndpoint"], kDefaultMspaceEndpoint);
  for (const char* secret : {"paystackSecretKey", "paypalClientSecret", "mspaceApiKey", "syncPasskey"})
    EXPECT_FALSE(view.contains(secret)) << secret;
}

TEST(IntegrationRulesTest, PostedValuesAreTrimmedCasedAndDefaulted) {
  // A value posted under key into a store of defaults must end up as stored. Text is trimmed, then
  // cased by key: " kes " becomes KES, " Sandbox " becomes sandbox. A value of the wrong type is
  // not converted but gives the default, so the currency 12 becomes KES and the text "no" leaves
  // notifications on.
  struct Case {
    const char* key;
    Json posted;
    Json stored;
  };
  for (const auto& [key, posted, stored] : std::vector<Case>{
           {"paystackCurrency", " kes ", "KES"},
           {"paystackCurrency", 12, "KES"},
           {"paypalMode", " Sandbox ", "sandbox"},
           {"mspaceEndpoint", "   ", kDefaultMspaceEndpoint},
           {"mspaceEndpoint", " https://sms.example.test/send ", "https://sms.example.test/send"},
           {"mspaceMethod", "get_query", "GET_QUERY"},
           {"smsProvider", " AfricasTalking ", "africastalking"},
           {"syncRoomCode", "  room-42 ", "ROOM-42"},
           {"syncReplayRoleId", " viewer ", "viewer"},
           {"syncReplayRoleId", "  ", "cashier"},
           {"syncReplayRoleId", 7, "cashier"},
           {"cloudSyncEnabled", "true", false},
           {"cloudSyncEnabled", true, true},
           {"notificationsEnabled", "no", true},
           {"notificationsEnabled", false, false},
           {"defaultPrinter", " EPSON TM-T20 ", "EPSON TM-T20"},
       }) {
    // Each case starts from new defaults, so no case depends on the one before it.
    Json store = IntegrationDefaults();
    store["cloudSyncEnabled"] = true;  // so that a wrong-type value visibly falls back to the default
    ApplyIntegrationSettings(store, Json{{key, posted}});
    EXPECT_EQ(store[key], stored) << key << " = " << posted;
  }
}

TEST(IntegrationRulesTest, ProviderConfigsAreReplacedOnlyByObjectsAndOtherKeysAreIgnored) {
  Json store = IntegrationDefaults();
  // lastCloudSyncAt is a known member but cannot be set by a post, so it keeps its empty default;
  // an unknown key is not added.
  ApplyIntegrationSettings(store, {{"smsProviderConfig", {{"apiKey", "x"}}}, {"lastCloudSyncAt", "2026-01-01"},
                                   {"someoneElses", 1}});
  EXPECT_EQ(store["smsProviderConfig"], Json({{"apiKey", "x"}}));
  // A provider config of the wrong type leaves the earlier object alone, where the plain settings
  // above fall back to their default.
  ApplyIntegrationSettings(store, {{"smsProviderConfig", "not an object"}});
  EXPECT_EQ(store["smsProviderConfig"], Json({{"apiKey", "x"}}));
  EXPECT_EQ(store["lastCloudSyncAt"], "");
  EXPECT_FALSE(store.contains("someoneElses"));
}

TEST_F(IntegrationsTest, ABrokenStoreIsReplacedByTheDefaultsAndThePostedValues) {
  // The broken file must not block the save. The comparison with the whole document shows that
  // every default is written out again, not just the posted port.
  std::ofstream(DataFile("kestro_integrations.json")) << "{ broken";
  Save({{"modemPort", "/dev/ttyUSB0"}});
  Json expected = IntegrationDefaults();
  expected["modemPort"] = "/dev/ttyUSB0";
  EXPECT_EQ(Stored(), expected);
}

}  // namespace
}  // namespace kodiva::testing
