/*
 * Turns one raw queue element into a request that can be replayed, or rejects it, and puts a
 * session token into a request path. ReadQueuedAction normalises before it tests, so its checks
 * see the same method and path that the caller later sends.
 */
#include "suite/sync/queued_action.h"

#include <algorithm>

#include "common/json_read.h"
#include "common/text.h"

namespace kodiva {

namespace {

bool IsPlainWord(const std::string& method) {
  return !method.empty() && std::all_of(method.begin(), method.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

}  // namespace

std::optional<QueuedAction> ReadQueuedAction(const ordered_json& element) {
  if (!element.is_object()) return std::nullopt;
  JsonBody action(element);
  QueuedAction read;
  read.method = ToUpper(Trim(action.Text("method", "POST")));
  if (read.method.empty()) read.method = "POST";
  read.path = Trim(action.Text("path", ""));
  if (!read.path.starts_with("/api/") || read.path.starts_with("/api/kestro/") || !IsPlainWord(read.method))
    return std::nullopt;
  auto body = element.find("body");
  if (body != element.end() && body->is_object())
    read.body = body->dump();
  else
    read.body = action.Text("body", "{}");
  auto id = element.find("id");
  if (id != element.end() && (id->is_string() || id->is_number_integer())) read.id = *id;
  return read;
}

// "/api/x?day=2" with token T becomes "/api/x?_kst_tok=T&day=2", and "/api/x?" becomes
// "/api/x?_kst_tok=T" without a dangling "&". The token is inserted as it is, with no
// percent-encoding.
std::string PathWithToken(const std::string& path, const std::string& token) {
  const std::size_t query = path.find('?');
  const std::string tokenParameter = "_kst_tok=" + token;
  if (query == std::string::npos) return path + "?" + tokenParameter;
  std::string rest = path.substr(query + 1);
  return path.substr(0, query) + "?" + tokenParameter + (rest.empty() ? "" : "&" + rest);
}

}  // namespace kodiva
