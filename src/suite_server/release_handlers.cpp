// Update manifests and the download of published release files.

#include <fstream>
#include <iterator>

#include "api/json_reply.h"
#include "common/query_param.h"
#include "common/versions.h"
#include "suite_server/field_rules.h"
#include "suite_server/handlers.h"
#include "suite_server/messages.h"

namespace kodiva::suite_host {

namespace {

// Limits the Host header to the characters of names, numeric addresses, ports and IPv6 brackets,
// since it is pasted into the download URL. "example.org:8080" passes; a "/", "@" or space does
// not.
bool IsHostText(std::string_view host) {
  if (host.empty() || host.size() > 255) return false;
  for (char c : host)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
          c == ':' || c == '[' || c == ']'))
      return false;
  return true;
}

// Where clients reach this server: the configured address, else the request's own Host,
// with "https" when a TLS-terminating proxy says so in X-Forwarded-Proto.
std::string PublicBase(const TServerCall& call) {
  // The configured address is used as it stands. DownloadPath begins with "/", so the address
  // should end without one.
  if (!call.config.publicUrl.empty()) return call.config.publicUrl;
  std::string host = call.request.Header("host");
  if (!IsHostText(host)) throw TInvalidInput(msg::kBadHost, 400);
  // Only the exact text "https" counts; a missing header or any other value gives "http".
  std::string scheme = call.request.Header("x-forwarded-proto") == "https" ? "https" : "http";
  return scheme + "://" + host;
}

// Has to keep the shape of the route DownloadRelease answers, as in
// "/api/suite/ledger/download/linux-x64/1.2.0".
std::string DownloadPath(const TRelease& release) {
  return "/api/suite/" + release.appSlug + "/download/" + release.os + "/" + release.version;
}

}  // namespace

// Answers 200 whether or not something is published; the caller tells the cases apart by
// update_available.
void UpdateManifest(const TServerCall& call, HttpResponse& response) {
  const std::string app = AppOf(call);
  const std::string os = QueryParam(call.request.query, "os");
  const std::string current = QueryParam(call.request.query, "current");
  RequireForm("os", os, IsOsName, msg::kOsForm);
  // "current" may be left out, but a value that is given must have the form of a version, because
  // CompareVersions reads it below.
  if (!current.empty()) RequireForm("current", current, IsVersionText, msg::kVersionForm);

  ordered_json manifest{{"ok", true}, {"app_slug", app}, {"os", os}};
  if (!current.empty()) manifest["current_version"] = current;
  std::optional<TRelease> latest = call.store.LatestRelease(app, os);
  if (!latest) {
    // Nothing published: the caller's own version is the newest there is.
    if (!current.empty()) manifest["latest_version"] = current;
    // The URL, hash and size are left out in this case.
    manifest["update_available"] = false;
  } else {
    manifest["latest_version"] = latest->version;
    // Without a current version any published release counts as an update. With one, only a newer
    // release does: 1.2.0 against 1.2.0 compares as 0 and gives false.
    manifest["update_available"] = current.empty() || CompareVersions(latest->version, current) > 0;
    manifest["release_notes"] = latest->releaseNotes;
    // Can still refuse the request with 400 when no public address is configured and the Host
    // header is malformed.
    manifest["binary_update_url"] = PublicBase(call) + DownloadPath(*latest);
    manifest["binary_sha256"] = latest->sha256;
    manifest["binary_size"] = latest->sizeBytes;
    manifest["published_at"] = latest->publishedAt;
  }
  SendJson(DumpJson(manifest), 200, response);
}

void DownloadRelease(const TServerCall& call, HttpResponse& response) {
  const std::string app = AppOf(call);
  const std::string& os = call.params.at("os");
  const std::string& version = call.params.at("version");
  RequireForm("os", os, IsOsName, msg::kOsForm);
  RequireForm("version", version, IsVersionText, msg::kVersionForm);
  std::optional<TRelease> release = call.store.FindRelease(app, os, version);
  if (!release) throw TInvalidInput(msg::kNoSuchRelease, 404);
  // Opened before the response is touched, so a missing file becomes a plain 404.
  std::ifstream in(call.store.ReleaseFilePath(release->fileName), std::ios::binary);
  if (!in) throw TInvalidInput(msg::kReleaseFileMissing, 404);
  response.status = 200;
  response.contentType = "application/octet-stream";
  response.SetHeader("Content-Disposition", "attachment; filename=\"" + release->fileName + "\"");
  // The whole file is held in memory, so each running download costs about the file's size.
  response.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Does not use the store, so it shows that the server answers, not that its data can be read.
void Health(const TServerCall&, HttpResponse& response) {
  SendJson(DumpJson(ordered_json{{"ok", true}, {"service", "kestro-suite-server"}}), 200, response);
}

}  // namespace kodiva::suite_host
