#pragma once
// The one test hook of the application window, and the only place it is described:
//
//   KESTRO_WEBVIEW_SNAPSHOT=/path/to/file.png
//
// When this environment variable names a file, the window waits until the page has
// loaded and had a moment to draw its data, saves what it shows to that PNG file and
// closes itself, exactly as if the user had closed it.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace kodiva::webview {

inline constexpr const char* kSnapshotVariable = "KESTRO_WEBVIEW_SNAPSHOT";

// Does nothing unless the variable is set.
void ArmSnapshotHook(WebKitWebView* view, GtkWidget* window);

}  // namespace kodiva::webview
