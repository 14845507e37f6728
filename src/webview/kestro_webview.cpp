// kestro_webview.so: the application window. The host program loads this library and
// calls its one entry point:
//
//   int kestro_run_webview2(const char* title, const char* url, int width, int height,
//                           const char* appFolder, const char* iconPath);
//
// It shows url in one window of the given size and title (with the icon when iconPath is
// not empty), blocks until the user closes the window and then returns 1. Any other
// result means the window could not be shown (no display, GTK or WebKit failing).
// SIGTERM and SIGINT, which the host keeps blocked for its own orderly shutdown, close
// the window as if the user had.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "platform/gtk_shutdown_signals.h"
#include "webview/desktop_behaviour.h"
#include "webview/snapshot_hook.h"

namespace kodiva::webview {

namespace {

constexpr int kShown = 1;
constexpr int kCannotShow = 0;

WebKitSettings* WindowSettings() {
  WebKitSettings* settings = webkit_settings_new();
#ifdef KESTRO_WEBVIEW_INSPECTOR
  webkit_settings_set_enable_developer_extras(settings, TRUE);
#else
  webkit_settings_set_enable_developer_extras(settings, FALSE);
#endif
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  return settings;
}

int RunWindow(const char* title, const char* url, int width, int height, const char* iconPath) {
  if (!gtk_init_check(nullptr, nullptr)) return kCannotShow;
  const std::string appUrl = url;

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), title);
  gtk_window_set_default_size(GTK_WINDOW(window), width > 0 ? width : 1340, height > 0 ? height : 840);
  if (*iconPath) gtk_window_set_icon_from_file(GTK_WINDOW(window), iconPath, nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  WebKitSettings* settings = WindowSettings();
  GtkWidget* view = webkit_web_view_new_with_settings(settings);
  g_object_unref(settings);
  gtk_container_add(GTK_CONTAINER(window), view);
  AttachDesktopBehaviour(WEBKIT_WEB_VIEW(view), GTK_WINDOW(window), &appUrl);
  ArmSnapshotHook(WEBKIT_WEB_VIEW(view), window);
  GtkShutdownSignals signals(window);

  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url);
  gtk_widget_show_all(window);
  gtk_main();
  return kShown;
}

}  // namespace

}  // namespace kodiva::webview

extern "C" __attribute__((visibility("default"))) int kestro_run_webview2(const char* title, const char* url,
                                                                          int width, int height,
                                                                          const char* appFolder,
                                                                          const char* iconPath) {
  (void)appFolder;  // part of the contract; this window needs nothing from the folder besides the icon
  try {
    return kodiva::webview::RunWindow(title ? title : "", url ? url : "", width, height, iconPath ? iconPath : "");
  } catch (...) {
    return 0;
  }
}
