#pragma once
// Every text the program's shell shows: the console line and the controller window.

namespace kodiva {

inline constexpr const char* kHeadlessConsoleLine = "[KestroCode] Local engine listening at ";
inline constexpr const char* kControllerTitleSuffix = " — Engine Running";
inline constexpr const char* kControllerActiveAt = " local database engine is active at ";
inline constexpr const char* kControllerKeepOpen =
    "Keep this window open while working, or install WebKit2GTK (libwebkit2gtk-4.1) for native single-window mode.";
inline constexpr const char* kOpenButton = "Open Application Window";
inline constexpr const char* kQuitButton = "Save & Quit";

}  // namespace kodiva
