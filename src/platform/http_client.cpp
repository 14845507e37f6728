/*
 * Runs blocking HTTP calls on libcurl, each on a handle of its own, so calls on different threads
 * share only the one-time library set-up. HttpRequest collects the reply in memory and JsonRequest
 * wraps it, while DownloadFile streams to a temporary file and renames it. Both paths take their
 * handle from NewHandle and their time limit and certificate checks from SetCommonOptions. The
 * buffers curl is pointed at must live until the transfer ends.
 */
#include "platform/http_client.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>

#include "common/product_identity.h"
#include "common/text.h"

namespace kodiva {

namespace {

// A reply larger than this is a fault on the other side (the largest legitimate one is a
// vault backup in Base64), and is refused rather than held in memory.
constexpr std::size_t kMaxReplyBytes = 512u << 20;

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

// call_once makes first callers on several threads wait until the library is set up. The handle
// can be null, so callers test it.
CurlHandle NewHandle() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  return CurlHandle(curl_easy_init());
}

// curl_slist_append returns null on failure and leaves the old list intact, still owned by list.
// On success the head may be the same pointer, so ownership is released before reset, which would
// otherwise free the list just extended.
void AddHeader(HeaderList& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (grown == nullptr) throw std::bad_alloc();
  (void)list.release();
  list.reset(grown);
}

// The options every call shares: only http and https, also after a redirect, certificates
// verified, redirects followed, no signals (calls run on many threads).
void SetCommonOptions(CURL* curl, const std::string& url, std::chrono::milliseconds limit, char* errorText) {
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 20L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // This bounds the whole transfer, redirects included; curl takes 0 as no limit.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(limit.count()));
  curl_easy_setopt(curl, CURLOPT_USERAGENT, product::kUserAgent);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
}

std::string TransportError(CURLcode code, const char* errorText) {
  const std::string detail = errorText[0] != '\0' ? errorText : curl_easy_strerror(code);
  return "curl: (" + std::to_string(static_cast<int>(code)) + ") " + detail;
}

std::size_t AppendToString(char* data, std::size_t size, std::size_t count, void* target) {
  auto& text = *static_cast<std::string*>(target);
  const std::size_t bytes = size * count;
  if (text.size() + bytes > kMaxReplyBytes) return 0;  // curl ends the transfer with a write error
  text.append(data, bytes);
  return bytes;
}

std::size_t WriteToFile(char* data, std::size_t size, std::size_t count, void* target) {
  // fwrite counts items, while curl expects bytes. A short write, as on a full disk, returns less
  // than curl handed over, and that ends the transfer.
  return std::fwrite(data, size, count, static_cast<std::FILE*>(target)) * size;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

std::string CrLfBody(std::string_view body) {
  std::string sent;
  sent.reserve(body.size() + body.size() / 32 + 2);
  std::size_t i = 0;
  while (i < body.size()) {
    const char c = body[i];
    if (c == '\r' || c == '\n') {
      sent += "\r\n";
      // A CR LF pair is consumed as one ending, a lone CR or LF as one too: "a\nb\r\nc" becomes
      // "a\r\nb\r\nc\r\n".
      i += (c == '\r' && i + 1 < body.size() && body[i + 1] == '\n') ? 2 : 1;
      continue;
    }
    sent += c;
    ++i;
  }
  if (!body.empty() && body.back() != '\n' && body.back() != '\r') sent += "\r\n";
  return sent;
}

HttpResult HttpRequest(std::string_view method, const std::string& url, const std::string& body,
                       const std::string& contentType, const std::string& accept,
                       const std::vector<std::string>& headers, std::chrono::milliseconds limit) {
  HttpResult result;
  CurlHandle curl = NewHandle();
  if (!curl) {
    result.body = "curl: could not start a request";
    return result;
  }
  char errorText[CURL_ERROR_SIZE] = {};
  SetCommonOptions(curl.get(), url, limit, errorText);

  const std::string verb = ToUpper(method);
  curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, verb.c_str());
  HeaderList headerList;
  if (!accept.empty()) AddHeader(headerList, "Accept: " + accept);
  for (const std::string& line : headers)
    if (!Trim(line).empty()) AddHeader(headerList, line);
  std::string sent;
  if (verb != "GET" && !body.empty()) {
    sent = CrLfBody(body);
    if (!contentType.empty()) AddHeader(headerList, "Content-Type: " + contentType);
    // curl keeps this pointer without copying, which is why sent is declared outside the branch.
    // The explicit size lets a body contain zero bytes.
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, sent.data());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(sent.size()));
  } else if (verb == "GET") {
    curl_easy_setopt(curl.get(), CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, nullptr);
  }
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headerList.get());

  std::string reply;
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, AppendToString);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &reply);

  const CURLcode code = curl_easy_perform(curl.get());
  if (code != CURLE_OK) {
    result.body = TransportError(code, errorText);
    return result;
  }
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &result.status);
  result.body = Trim(reply);
  // A 404 with an empty body still counts as an exchange: ok is true and status is 404.
  result.ok = !result.body.empty() || result.status > 0;
  return result;
}

// A 204 without a body gives ok false here; after a transport failure body holds curl's error
// text.
JsonCallResult JsonRequest(std::string_view method, const std::string& url, const std::string& body) {
  const HttpResult reply = HttpRequest(method, url, body, "application/json", "application/json");
  return {reply.ok && !reply.body.empty(), reply.body};
}

bool DownloadFile(const std::string& url, const std::string& target, std::chrono::milliseconds limit) {
  CurlHandle curl = NewHandle();
  if (!curl) return false;
  std::string partial = target + ".XXXXXX";
  // mkstemp replaces the six X in place with a unique ending, so parallel downloads of one target
  // do not share a file. Staying in the target's folder lets rename replace the target in one
  // step.
  const int descriptor = mkstemp(partial.data());
  if (descriptor < 0) return false;
  std::unique_ptr<std::FILE, FileCloser> file(fdopen(descriptor, "wb"));
  if (!file) {
    ::close(descriptor);
    std::remove(partial.c_str());
    return false;
  }
  char errorText[CURL_ERROR_SIZE] = {};
  SetCommonOptions(curl.get(), url, limit, errorText);
  // Without this an error page would be saved as the file.
  curl_easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, WriteToFile);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, file.get());
  bool ok = curl_easy_perform(curl.get()) == CURLE_OK;
  // The data is pushed to disk before the rename, so the target name is not given to half-written
  // content.
  ok = std::fflush(file.get()) == 0 && ::fsync(fileno(file.get())) == 0 && ok;
  file.reset();
  std::error_code ec;
  if (ok) std::filesystem::rename(partial, target, ec);
  if (!ok || ec) {
    std::filesystem::remove(partial, ec);
    return false;
  }
  return true;
}

}  // namespace kodiva
