/*
 * Serves the business profile and the customer list, both kept as JSON data files. Each handler
 * holds the manager's lock from loading to saving, so two requests cannot both start from the same
 * old data and lose a change. Customers are rewritten as a whole list: Without filters the loaded
 * one, a save puts the new entry in front, and the reply carries the list as stored.
 */
#include "suite/business_customers.h"

#include <cstdio>
#include <ctime>
#include <mutex>

#include "common/clock.h"
#include "common/json_read.h"
#include "common/text.h"
#include "suite/kestro_manager.h"
#include "suite/messages.h"
#include "suite/suite_reply.h"
#include "suite/suite_router.h"

namespace kodiva {

namespace {

bool SameCustomer(const ordered_json& a, const ordered_json& b) {
  JsonBody x(a), y(b);
  // Names match in any case, but phones must be identical text, so "Ann" and "ANN" with the same
  // phone are one customer, while "0700 1" and "07001" differ.
  return EqualsNoCase(x.Text("name", ""), y.Text("name", "")) && x.Text("phone", "") == y.Text("phone", "");
}

// The list without its non-object elements and without those the predicate drops.
template <typename Drop>
ordered_json Without(const ordered_json& list, Drop drop) {
  ordered_json kept = ordered_json::array();
  for (const ordered_json& entry : list)
    if (entry.is_object() && !drop(entry)) kept.push_back(entry);
  return kept;
}

std::string IdOf(const ordered_json& customer) { return JsonBody(customer).Text("id", ""); }

SuiteReply DeleteCustomer(TKestroManager& manager, const ordered_json& list, const std::string& query,
                          const ordered_json& body) {
  // The query's id wins over the body's. An id that matches no entry is no error: the list is
  // saved and returned just the same.
  std::string id = Trim(QueryParam(query, "id"));
  if (id.empty()) id = Trim(JsonBody(body).Text("id", ""));
  ordered_json kept = Without(list, [&](const ordered_json& entry) { return IdOf(entry) == id; });
  manager.SaveDataFile(data_file::kCustomers, kept);
  return JsonReply({{"ok", true}, {"customers", kept}});
}

SuiteReply SaveCustomer(TKestroManager& manager, const ordered_json& list, const ordered_json& body) {
  JsonBody posted(body);
  std::string name = Trim(posted.Text("name", ""));
  if (name.empty()) return RefusalReply(suite_msg::kEnterCustomerName, 422);
  std::string id = Trim(posted.Text("id", ""));
  // A save without an id gets a new one, even when it replaces an entry with the same name and
  // phone.
  if (id.empty()) id = NewCustomerId(NowMilliseconds());
  ordered_json customer{
      {"id", id},
      {"name", name},
      {"phone", Trim(posted.Text("phone", ""))},
      {"email", Trim(posted.Text("email", ""))},
      {"kraPin", ToUpper(Trim(posted.Text("kraPin", "")))},
      {"address", Trim(posted.Text("address", ""))},
      {"nfcTag", ToUpper(Trim(posted.Text("nfcTag", "")))},
      {"notes", Trim(posted.Text("notes", ""))},
      {"updatedAt", NowLocalText("%Y-%m-%d %H:%M:%S")},
  };
  // Drops the entry being edited and any other with the same name and phone, so one save can
  // replace two entries. Filtering comes before the insert, or the new customer would be removed
  // by its own id.
  ordered_json saved = Without(
      list, [&](const ordered_json& entry) { return IdOf(entry) == id || SameCustomer(entry, customer); });
  saved.insert(saved.begin(), customer);
  manager.SaveDataFile(data_file::kCustomers, saved);
  return JsonReply({{"ok", true}, {"customer", customer}, {"customers", saved}, {"message", suite_msg::kCustomerSaved}});
}

}  // namespace

std::string NewCustomerId(std::int64_t unixMilliseconds) {
  std::time_t seconds = static_cast<std::time_t>(unixMilliseconds / 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  char stamp[32];
  std::size_t n = std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
  char millis[8];
  // Padded to three digits to keep the length fixed: 7 ms gives "007" after the 14 digits of local
  // date and time.
  std::snprintf(millis, sizeof millis, "%03d", static_cast<int>(unixMilliseconds % 1000));
  return "CUST-" + std::string(stamp, n) + millis;
}

SuiteReply HandleBusinessProfile(TKestroManager& manager, const std::string& method, const ordered_json& body) {
  std::lock_guard guard(manager.Lock());
  ordered_json profile = manager.LoadBusiness();
  if (method != "POST") return JsonReply({{"ok", true}, {"profile", profile}});
  // Posted keys overwrite or extend the stored profile and the others keep their values. A value
  // that is not text, such as 5 or true, is stored as an empty string.
  for (const auto& [key, value] : body.items())
    profile[key] = value.is_string() ? Trim(value.get<std::string>()) : std::string();
  manager.SaveDataFile(data_file::kBusiness, profile);
  return JsonReply({{"ok", true}, {"profile", profile}, {"message", suite_msg::kBusinessSaved}});
}

SuiteReply HandleCustomers(TKestroManager& manager, const std::string& method, const std::string& query,
                           const ordered_json& body) {
  std::lock_guard guard(manager.Lock());
  ordered_json list = manager.LoadCustomers();
  if (method == "GET") return JsonReply({{"ok", true}, {"customers", list}});
  // Deletion can also be asked for with "action": "delete" in the body. Any other method than GET
  // or DELETE, without that action, saves.
  if (method == "DELETE" || ToLower(JsonBody(body).Text("action", "")) == "delete")
    return DeleteCustomer(manager, list, query, body);
  return SaveCustomer(manager, list, body);
}

}  // namespace kodiva
