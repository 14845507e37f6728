#pragma once
// This product's version and platform, as it names itself to other servers.

namespace kodiva::product {

inline constexpr const char* kVersion = "1.2.0";
inline constexpr const char* kPlatformName = "linux-x64";
inline constexpr const char* kUserAgent = "KestroSuite/1.2.0 (linux-x64)";

}  // namespace kodiva::product
