// A request body as the server reads it: parsed without exceptions into the very document
// the JSON library gives (and refused where the library refuses it), then every kind of key
// lookup the routes make, including the two-spelling forms.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "api/request_json.h"
#include "common/json_read.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string body(reinterpret_cast<const char*>(data), size);
  auto value = nlohmann::ordered_json::parse(body, nullptr, false);
  std::optional<nlohmann::ordered_json> read = kodiva::ParseRequestJson(body);
  if (read.has_value() == value.is_discarded()) __builtin_trap();
  if (value.is_discarded()) return 0;
  if (read->dump() != value.dump()) __builtin_trap();
  kodiva::JsonBody request(value);
  for (const char* key : {"amount", "unitId", "name", "paid", "", "month"}) {
    (void)request.Has(key);
    (void)request.Text(key, "fallback");
    (void)request.Number(key, -1.5);
    (void)request.Integer(key, 7);
    (void)request.Flag(key, true);
  }
  (void)request.Text("unitId", "unit_id", "");
  (void)request.Number("monthlyRent", "monthly_rent", 0);
  (void)request.Integer("unitId", "unit_id", 0);
  (void)request.Flag("isOccupied", "is_occupied", false);
  return 0;
}
