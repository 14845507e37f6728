#pragma once
// Every text the application window shows by itself.

namespace kodiva::webview {

inline constexpr const char* kSaveDownloadTitle = "Save Download";
inline constexpr const char* kSaveButton = "_Save";
inline constexpr const char* kCancelButton = "_Cancel";

}  // namespace kodiva::webview
