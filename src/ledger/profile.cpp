/*
 * Keeps the property's profile: one database row, a cached copy of it, and the default wording for
 * each type of property. Reads go through the cache, which is filled on first use and dropped by a
 * save, so the next read goes back to the table. An empty table is seeded with starting values
 * that pass through the same save as any later edit. The profile can also be turned into JSON.
 */
#include "ledger/profile.h"

#include <utility>

#include "common/text.h"
#include "ledger/amount_limits.h"
#include "ledger/messages.h"
#include "ledger/zidi_db.h"

namespace kodiva {

namespace {

// The wording that goes with one property type: what its units and service charge are called, and
// the titles of three signatories.
struct Preset {
  const char* key;
  const char* unitSingular;
  const char* unitPlural;
  const char* serviceLabel;
  const char* sign1Title;
  const char* sign2Title;
  const char* sign3Title;
};

// Keys must be in lower case, because ApplyPreset lowers the requested type before comparing.
constexpr Preset kPresets[] = {
    {"estate", "House / Villa", "Houses & Courts", "Estate Service & Security", "Property Owner / Director",
     "Estate Manager", "Accounts Officer"},
    {"commercial", "Shop / Stall", "Shops & Stalls", "Service Charge & Cleaning", "Building Proprietor",
     "Plaza Manager", "Leasing & Accounts Clerk"},
    {"hostel", "Room", "Hostel Rooms", "Wi-Fi, Power & Water", "Hostel Director", "Hostel Warden", "Accounts Desk"},
    {"mixed", "Unit / Premise", "Shops & Apartments", "Garbage & Security", "Property Director", "Managing Agent",
     "Caretaker / Cashier"},
};
// Kept outside the table because it is the fallback for a type that matches no key there.
constexpr Preset kApartments = {"apartments",      "House / Unit",     "Houses & Units", "Garbage & Security",
                                "Landlord / Owner", "Property Manager", "Zidi Caretaker"};

}  // namespace

// Replaces the type and the wording but leaves the other settings, such as name and water rate, as
// they were. The preset's own key is stored, so " Hostel " becomes "hostel" and an unknown type
// becomes "apartments". Nothing is saved here.
void TZidiDB::ApplyPreset(const std::string& propertyType, TPropertySettings& settings) {
  std::string key = ToLower(Trim(propertyType));
  const Preset* preset = &kApartments;
  for (const Preset& candidate : kPresets)
    if (key == candidate.key) preset = &candidate;
  settings.propertyType = preset->key;
  settings.unitSingular = preset->unitSingular;
  settings.unitPlural = preset->unitPlural;
  settings.serviceLabel = preset->serviceLabel;
  settings.sign1Title = preset->sign1Title;
  settings.sign2Title = preset->sign2Title;
  settings.sign3Title = preset->sign3Title;
}

// Returns a copy, so a caller can edit it without changing the cached profile.
TPropertySettings TZidiDB::LoadSettings() { return Profile(); }

// Queries the table only while the cache is empty. The reference points into that cache, so it
// must not be kept across a call to SaveSettings, which clears it.
const TPropertySettings& TZidiDB::Profile() {
  if (profile_) return *profile_;
  TPropertySettings s;
  TZidiQuery q = NewQuery("SELECT * FROM property_settings WHERE id = 1;");
  // Without a row the default settings are cached and returned just the same.
  if (!q.Eof()) {
    s.propertyName = q.Text("property_name");
    s.propertyType = q.Text("property_type");
    s.tagline = q.Text("tagline");
    s.locationLine = q.Text("location_line");
    s.phoneEmail = q.Text("phone_email");
    s.landlordKraPin = q.Text("landlord_kra_pin");
    s.paybillDetails = q.Text("paybill_details");
    s.waterRate = q.Real("water_rate");
    s.receiptNote = q.Text("receipt_note");
    s.logoDataURI = q.Text("logo_data_uri");
    s.brandColor = q.Text("brand_color");
    s.unitSingular = q.Text("unit_singular");
    s.unitPlural = q.Text("unit_plural");
    s.serviceLabel = q.Text("service_label");
    s.sign1Title = q.Text("sign1_title");
    s.sign2Title = q.Text("sign2_title");
    s.sign3Title = q.Text("sign3_title");
  }
  profile_ = std::move(s);
  return *profile_;
}

// Both checks come before the cache or the table is touched, so refused settings leave everything
// as it was.
bool TZidiDB::SaveSettings(const TPropertySettings& s, std::string& errorMessage) {
  errorMessage.clear();
  if (Trim(s.propertyName).empty()) {
    errorMessage = msg::kPropertyNameRequired;
    return false;
  }
  if (!IsLedgerAmount(s.waterRate)) {
    errorMessage = msg::kWaterRateOutOfRange;
    return false;
  }
  // Dropped before the write, so the next Profile() reads what the table really holds, whether the
  // write succeeds or fails.
  profile_.reset();
  // The id is fixed at 1, so the first save inserts the row and later ones update it, with the
  // same named values serving both halves. Texts are trimmed except the logo, the KRA PIN is put
  // in upper case, and a negative water rate is stored as 0.
  WriteError error = Write(
      "INSERT INTO property_settings ( id, property_name, property_type, tagline, location_line, phone_email, "
      " landlord_kra_pin, paybill_details, water_rate, receipt_note, logo_data_uri, "
      " brand_color, unit_singular, unit_plural, service_label, sign1_title, sign2_title, sign3_title) VALUES ( "
      "1, :pname, :ptype, :tag, :loc, :pe, :pin, :pb, :wrate, :note, :logo, "
      " :bcol, :using, :uplur, :slbl, :s1, :s2, :s3) ON CONFLICT(id) DO UPDATE SET "
      " property_name=:pname, property_type=:ptype, tagline=:tag, location_line=:loc, "
      " phone_email=:pe, landlord_kra_pin=:pin, paybill_details=:pb, water_rate=:wrate, "
      " receipt_note=:note, logo_data_uri=:logo, brand_color=:bcol, "
      " unit_singular=:using, unit_plural=:uplur, service_label=:slbl, "
      " sign1_title=:s1, sign2_title=:s2, sign3_title=:s3;",
      {{"pname", Trim(s.propertyName)},
       {"ptype", Trim(s.propertyType)},
       {"tag", Trim(s.tagline)},
       {"loc", Trim(s.locationLine)},
       {"pe", Trim(s.phoneEmail)},
       {"pin", ToUpper(Trim(s.landlordKraPin))},
       {"pb", Trim(s.paybillDetails)},
       {"wrate", s.waterRate < 0 ? 0.0 : s.waterRate},
       {"note", Trim(s.receiptNote)},
       {"logo", s.logoDataURI},
       {"bcol", Trim(s.brandColor)},
       {"using", Trim(s.unitSingular)},
       {"uplur", Trim(s.unitPlural)},
       {"slbl", Trim(s.serviceLabel)},
       {"s1", Trim(s.sign1Title)},
       {"s2", Trim(s.sign2Title)},
       {"s3", Trim(s.sign3Title)}});
  if (error) {
    errorMessage = *error;
    return false;
  }
  return true;
}

void TZidiDB::EnsureProfile() {
  // Any existing row stops the seeding, so starting values never replace a saved profile.
  if (NewQuery("SELECT COUNT(*) AS cnt FROM property_settings;").Int("cnt") != 0) return;
  TPropertySettings seed;
  seed.propertyName = "Our Apartments / Zidi";
  seed.tagline = "Clean, Safe & Transparent Property Management";
  seed.locationLine = "Estate / Road, Kenya";
  seed.phoneEmail = "Caretaker / Office Phone | Email";
  seed.landlordKraPin = "A000000000X";
  seed.paybillDetails = "Paybill / Account: House Number";
  seed.waterRate = 150.0;
  seed.receiptNote = "Rent is due on or before the 5th of every month. Thank you for being a valued tenant.";
  seed.brandColor = "#1d4ed8";
  // Has to run before the save, since it supplies the type, unit names, service label and
  // signatory titles that the lines above leave unset.
  ApplyPreset("apartments", seed);
  std::string ignored;
  SaveSettings(seed, ignored);
}

// ordered_json keeps insertion order, so the keys come out in the order written here rather than
// sorted.
ordered_json SettingsToJson(const TPropertySettings& s) {
  return ordered_json{{"propertyName", s.propertyName},     {"propertyType", s.propertyType},
                      {"tagline", s.tagline},               {"locationLine", s.locationLine},
                      {"phoneEmail", s.phoneEmail},         {"landlordKraPin", s.landlordKraPin},
                      {"paybillDetails", s.paybillDetails}, {"waterRate", s.waterRate},
                      {"receiptNote", s.receiptNote},       {"logoDataURI", s.logoDataURI},
                      {"brandColor", s.brandColor},         {"unitSingular", s.unitSingular},
                      {"unitPlural", s.unitPlural},         {"serviceLabel", s.serviceLabel},
                      {"sign1Title", s.sign1Title},         {"sign2Title", s.sign2Title},
                      {"sign3Title", s.sign3Title}};
}

}  // namespace kodiva
