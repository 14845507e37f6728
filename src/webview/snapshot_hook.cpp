#include "webview/snapshot_hook.h"

#include <cstdlib>

namespace kodiva::webview {

namespace {

// The page asks the server for its figures after it has loaded; this leaves time for them to arrive and be drawn.
constexpr guint kSettleMs = 2000;
constexpr const char* kPathKey = "kestro-snapshot-path";

// Every callback holds its own reference to the window, so a user who closes the window
// first leaves nothing dangling behind for a later main loop.
void OnSnapshotReady(GObject* source, GAsyncResult* result, gpointer data) {
  GtkWidget* window = GTK_WIDGET(data);
  GError* error = nullptr;
  cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (surface) {
    cairo_surface_write_to_png(surface, static_cast<const char*>(g_object_get_data(G_OBJECT(window), kPathKey)));
    cairo_surface_destroy(surface);
  }
  g_clear_error(&error);
  gtk_widget_destroy(window);
  g_object_unref(window);
}

gboolean TakeSnapshot(gpointer data) {
  GtkWidget* window = GTK_WIDGET(data);
  GtkWidget* view = gtk_bin_get_child(GTK_BIN(window));
  if (view)
    webkit_web_view_get_snapshot(WEBKIT_WEB_VIEW(view), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE,
                                 nullptr, OnSnapshotReady, g_object_ref(window));
  return G_SOURCE_REMOVE;
}

void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(OnLoadChanged), data);
  g_timeout_add_full(G_PRIORITY_DEFAULT, kSettleMs, TakeSnapshot, g_object_ref(data), g_object_unref);
}

}  // namespace

void ArmSnapshotHook(WebKitWebView* view, GtkWidget* window) {
  const char* path = std::getenv(kSnapshotVariable);
  if (!path || !*path) return;
  g_object_set_data_full(G_OBJECT(window), kPathKey, g_strdup(path), g_free);
  g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), window);
}

}  // namespace kodiva::webview
