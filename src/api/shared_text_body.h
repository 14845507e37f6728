#pragma once
// A reply body that shares a text kept elsewhere (a cached document, a static file) instead
// of holding its own copy. Only ever written, never read into.

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/optional.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace kodiva {

struct SharedTextBody {
  using value_type = std::shared_ptr<const std::string>;

  static std::uint64_t size(const value_type& text) { return text ? text->size() : 0; }

  class writer {
   public:
    using const_buffers_type = boost::asio::const_buffer;

    template <bool isRequest, class Fields>
    writer(const boost::beast::http::header<isRequest, Fields>&, const value_type& text) : text_(text) {}

    void init(boost::beast::error_code& ec) { ec = {}; }

    boost::optional<std::pair<const_buffers_type, bool>> get(boost::beast::error_code& ec) {
      ec = {};
      if (sent_ || !text_ || text_->empty()) return boost::none;
      sent_ = true;
      return std::make_pair(const_buffers_type(text_->data(), text_->size()), false);
    }

   private:
    const value_type& text_;
    bool sent_ = false;
  };
};

}  // namespace kodiva
