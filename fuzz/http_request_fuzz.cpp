// Raw bytes as they would arrive on a connection: Beast's parser under the server's header
// limit and the body limit of the path, then the request checks and the routing of an API
// thread without a ledger on a scratch application folder (the ledger's own readers have
// targets of their own).

#include <unistd.h>

#include <boost/beast/http.hpp>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>

#include "api/beast_request.h"
#include "api/zidi_api_thread.h"

namespace {

namespace beast = boost::beast;
namespace http = beast::http;

constexpr std::uint32_t kHeaderBytes = 64 * 1024;

struct ScratchServer {
  ScratchServer() : folder(std::filesystem::temp_directory_path() / ("kodiva-http-fuzz-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(folder / "ui");
    std::ofstream(folder / "ui/index.html") << "<!DOCTYPE html><title>Kodiva</title>";
    api = std::make_unique<kodiva::TZidiApiThread>(nullptr, folder.string(), 18965);
  }
  ~ScratchServer() {
    api.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::filesystem::path folder;
  std::unique_ptr<kodiva::TZidiApiThread> api;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ScratchServer server;
  http::request_parser<http::string_body> parser;
  parser.header_limit(kHeaderBytes);
  parser.body_limit(std::numeric_limits<std::uint64_t>::max());
  beast::error_code ec;
  std::size_t offset = 0;
  bool limited = false;
  while (offset < size && !parser.is_done()) {
    std::size_t used = parser.put(boost::asio::buffer(data + offset, size - offset), ec);
    if (ec == http::error::need_more) break;
    if (ec) return 0;
    offset += used;
    if (parser.is_header_done() && !limited) {
      limited = true;
      std::string_view target = parser.get().target();
      std::uint64_t limit = server.api->BodyLimitFor(std::string(target.substr(0, target.find('?'))));
      if (auto declared = parser.content_length(); declared && *declared > limit) return 0;
      parser.body_limit(limit);
    }
    if (used == 0) break;
  }
  if (!parser.is_done()) {
    parser.put_eof(ec);
    if (ec || !parser.is_done()) return 0;
  }
  kodiva::InboundRequest request = kodiva::ToInboundRequest(parser.release());
  kodiva::HttpResponse response;
  server.api->HandleRequest(request, response);
  return 0;
}
