#pragma once
// The team room page for phones: one HTML page per room at /rooms/CODE, its script and its
// style sheet, all served from this program under a strict content policy (nothing inline,
// nothing from elsewhere). The page talks only to the room's own API.

#include <string_view>

namespace kodiva::suite_host {

inline constexpr const char* kRoomPagePolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; img-src 'self' data:; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

std::string_view RoomPageHtml();
std::string_view RoomPageScript();
std::string_view RoomPageStyle();

}  // namespace kodiva::suite_host
