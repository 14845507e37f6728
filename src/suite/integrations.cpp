/*
 * Keeps the integration settings in three forms: the defaults for a new store, the view for the
 * interface and the changes posted back. Posted changes run through a rule table that says for
 * each key how its value is cleaned and when the stored one survives. The view reads the same
 * store key by key with fallbacks, so a store that lacks newer keys still gives a complete answer.
 * Nothing here loads or saves a file; callers pass the store in and keep the result.
 */
#include "suite/integrations.h"

#include <string>

#include "common/json_read.h"
#include "common/text.h"
#include "suite/suite_text.h"

namespace kodiva {

namespace {

std::string StoredText(const ordered_json& store, const char* key, const char* fallback = "") {
  return JsonBody(store).Text(key, fallback);
}

// A secret made only of blanks counts as not set.
bool SecretSet(const ordered_json& store, const char* key) { return !Trim(StoredText(store, key)).empty(); }

ordered_json StoredObject(const ordered_json& store, const char* key) {
  auto it = store.find(key);
  // A missing key or a value of another type gives an empty object, so the interface can rely on
  // the type.
  return it != store.end() && it->is_object() ? *it : ordered_json::object();
}

enum class Case { Keep, Upper, Lower };
std::string InCase(const std::string& text, Case letterCase) {
  return letterCase == Case::Upper ? ToUpper(text) : letterCase == Case::Lower ? ToLower(text) : text;
}

// How one posted key changes the store, in the order the keys are applied.
enum class Rule { Text, Secret, ClearFlag, Object, Flag };
// The table fills these fields by position, so a new field belongs at the end, with a default, or
// the existing rows change their meaning.
struct SettingRule {
  const char* key;
  Rule rule;
  const char* fallback = "";  // a text's default; an empty result of a Text rule with one stays empty
  // Applied after trimming, and only by Text rules.
  Case letterCase = Case::Keep;
  const char* target = nullptr;  // the secret a clear flag empties
  // The fallback for a flag that is posted; a flag that is not posted is skipped and keeps its
  // stored value.
  bool flagDefault = false;
  // Posting blanks for mspaceEndpoint stores the default address, while blanks for
  // paystackCurrency store an empty text.
  bool emptyMeansDefault = false;
};

// Each clear flag stands after its secret on purpose: when a new secret and its clear flag arrive
// together, the secret is stored first and then emptied. Posted keys that have no row, such as
// lastCloudSyncAt, do not reach the store.
const SettingRule kRules[] = {
    {"paystackPublicKey", Rule::Text},
    {"paystackSecretKey", Rule::Secret},
    {"clearPaystackSecret", Rule::ClearFlag, "", Case::Keep, "paystackSecretKey"},
    {"paystackCurrency", Rule::Text, "KES", Case::Upper},
    {"paypalClientId", Rule::Text},
    {"paypalClientSecret", Rule::Secret},
    {"clearPaypalSecret", Rule::ClearFlag, "", Case::Keep, "paypalClientSecret"},
    {"paypalMode", Rule::Text, "live", Case::Lower},
    {"mspaceEndpoint", Rule::Text, kDefaultMspaceEndpoint, Case::Keep, nullptr, false, true},
    {"mspaceApiKey", Rule::Secret},
    {"clearMspaceApiKey", Rule::ClearFlag, "", Case::Keep, "mspaceApiKey"},
    {"mspaceUsername", Rule::Text},
    {"mspaceSenderId", Rule::Text},
    {"mspaceMethod", Rule::Text, "POST_JSON", Case::Upper},
    {"smsProvider", Rule::Text, "mspace", Case::Lower},
    {"smsProviderConfig", Rule::Object},
    {"emailProvider", Rule::Text, "resend", Case::Lower},
    {"emailProviderConfig", Rule::Object},
    {"waProvider", Rule::Text, "direct_wa", Case::Lower},
    {"waProviderConfig", Rule::Object},
    {"defaultSmsChannel", Rule::Text, "mspace", Case::Lower},
    {"defaultPrinter", Rule::Text},
    {"modemPort", Rule::Text},
    {"syncRoomCode", Rule::Text, "", Case::Upper},
    {"syncPasskey", Rule::Secret},
    {"cloudSyncEnabled", Rule::Flag, "", Case::Keep, nullptr, false},
    {"syncReplayRoleId", Rule::Text, kDefaultSyncReplayRole, Case::Keep, nullptr, false, true},
    {"notificationsEnabled", Rule::Flag, "", Case::Keep, nullptr, true},
};

}  // namespace

// The provider choices and syncReplayRoleId are not in here; their defaults come from the
// fallbacks used when the store is read. Values that appear in several places, such as "KES" or
// "live", must be changed here, in the rules and in the view together.
ordered_json IntegrationDefaults() {
  return ordered_json{
      {"paystackPublicKey", ""},  {"paystackSecretKey", ""}, {"paystackCurrency", "KES"},
      {"paypalClientId", ""},     {"paypalClientSecret", ""}, {"paypalMode", "live"},
      {"mspaceEndpoint", kDefaultMspaceEndpoint},             {"mspaceApiKey", ""},
      {"mspaceUsername", ""},     {"mspaceSenderId", ""},     {"mspaceMethod", "POST_JSON"},
      {"defaultSmsChannel", "mspace"},                        {"defaultPrinter", ""},
      {"modemPort", ""},          {"syncRoomCode", ""},       {"syncPasskey", ""},
      {"cloudSyncEnabled", false}, {"lastCloudSyncAt", ""},   {"notificationsEnabled", true},
  };
}

// Members are named one by one instead of copying the store, so a new stored key stays hidden
// until it is added. A new secret needs a configured flag or a mask here, not its text; the sync
// passkey shows only the flag.
ordered_json BuildIntegrationsView(const ordered_json& store) {
  JsonBody stored(store);
  return ordered_json{
      {"paystackPublicKey", StoredText(store, "paystackPublicKey")},
      {"paystackSecretConfigured", SecretSet(store, "paystackSecretKey")},
      {"paystackSecretMask", MaskSecret(StoredText(store, "paystackSecretKey"))},
      {"paystackCurrency", StoredText(store, "paystackCurrency", "KES")},
      {"paypalClientId", StoredText(store, "paypalClientId")},
      {"paypalSecretConfigured", SecretSet(store, "paypalClientSecret")},
      {"paypalSecretMask", MaskSecret(StoredText(store, "paypalClientSecret"))},
      {"paypalMode", StoredText(store, "paypalMode", "live")},
      {"mspaceEndpoint", StoredText(store, "mspaceEndpoint", kDefaultMspaceEndpoint)},
      {"mspaceApiKeyConfigured", SecretSet(store, "mspaceApiKey")},
      {"mspaceApiKeyMask", MaskSecret(StoredText(store, "mspaceApiKey"))},
      {"mspaceUsername", StoredText(store, "mspaceUsername")},
      {"mspaceSenderId", StoredText(store, "mspaceSenderId")},
      {"mspaceMethod", StoredText(store, "mspaceMethod", "POST_JSON")},
      {"smsProvider", StoredText(store, "smsProvider", "mspace")},
      {"smsProviderConfig", StoredObject(store, "smsProviderConfig")},
      {"emailProvider", StoredText(store, "emailProvider", "resend")},
      {"emailProviderConfig", StoredObject(store, "emailProviderConfig")},
      {"waProvider", StoredText(store, "waProvider", "direct_wa")},
      {"waProviderConfig", StoredObject(store, "waProviderConfig")},
      {"defaultSmsChannel", StoredText(store, "defaultSmsChannel", "mspace")},
      {"defaultPrinter", StoredText(store, "defaultPrinter")},
      {"modemPort", StoredText(store, "modemPort")},
      {"syncRoomCode", StoredText(store, "syncRoomCode")},
      {"syncPasskeyConfigured", SecretSet(store, "syncPasskey")},
      {"cloudSyncEnabled", stored.Flag("cloudSyncEnabled", false)},
      {"lastCloudSyncAt", StoredText(store, "lastCloudSyncAt")},
      {"syncReplayRoleId", SyncReplayRole(store)},
      {"notificationsEnabled", stored.Flag("notificationsEnabled", true)},
  };
}

std::string SyncReplayRole(const ordered_json& store) {
  std::string role = Trim(StoredText(store, "syncReplayRoleId", kDefaultSyncReplayRole));
  // Covers a stored role that is blank, which the fallback for the lookup above need not catch.
  return role.empty() ? kDefaultSyncReplayRole : role;
}

// Changes the store in place, and a key that is not posted leaves its value untouched. The store
// must be a JSON object, since values are assigned by key.
void ApplyIntegrationSettings(ordered_json& store, const ordered_json& body) {
  JsonBody posted(body);
  for (const SettingRule& setting : kRules) {
    if (!posted.Has(setting.key)) continue;
    switch (setting.rule) {
      case Rule::Text: {
        // A posted " kes " for paystackCurrency is trimmed to "kes" and stored as "KES".
        std::string value = InCase(Trim(posted.Text(setting.key, setting.fallback)), setting.letterCase);
        if (value.empty() && setting.emptyMeansDefault) value = setting.fallback;
        store[setting.key] = value;
        break;
      }
      case Rule::Secret: {
        std::string value = Trim(posted.Text(setting.key, ""));
        // The interface does not get the secret back, so an empty field means unchanged; emptying
        // takes the clear flag.
        if (!value.empty()) store[setting.key] = value;
        break;
      }
      case Rule::ClearFlag:
        // Empties the secret named by target; the flag itself is not stored, and a false one does
        // nothing.
        if (posted.Flag(setting.key, false)) store[setting.target] = "";
        break;
      case Rule::Object:
        // The posted object replaces the stored one whole, without merging members. Another type
        // is ignored; at() finds the key because Has was checked above.
        if (body.at(setting.key).is_object()) store[setting.key] = body.at(setting.key);
        break;
      case Rule::Flag:
        store[setting.key] = posted.Flag(setting.key, setting.flagDefault);
        break;
    }
  }
}

}  // namespace kodiva
