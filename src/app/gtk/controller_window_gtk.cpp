// kodiva_controller.so: the GTK side of the controller window (see controller_window_entry.h).
// Built apart from the program so that only a desktop session loads GTK.

#include <gtk/gtk.h>

#include "app/controller_window_entry.h"
#include "app/messages.h"
#include "platform/gtk_shutdown_signals.h"

namespace kodiva {

namespace {

constexpr int kLeft = 180, kTop = 180, kWidth = 480, kHeight = 190;

// Pairs the callback with its context, since a GTK signal handler gets a single user pointer.
struct OpenAction {
  void (*open)(void*);
  void* context;
};

void OnOpenClicked(GtkButton*, gpointer action) {
  auto* open = static_cast<OpenAction*>(action);
  open->open(open->context);
}

// Sets the child's requested size, puts it at a fixed pixel position in the container and returns
// it, so creation and placement fit in one expression.
GtkWidget* Place(GtkWidget* fixed, GtkWidget* child, int x, int y, int width, int height) {
  gtk_widget_set_size_request(child, width, height);
  gtk_fixed_put(GTK_FIXED(fixed), child, x, y);
  return child;
}

int RunControllerWindow(const char* windowTitle, const char* text, const char* iconPath, OpenAction open) {
  // Without a display this returns before the callback runs, so the caller's fallback can open the
  // browser itself without opening it twice.
  if (!gtk_init_check(nullptr, nullptr)) return 0;
  open.open(open.context);  // the browser first, then the window that keeps the program alive

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), windowTitle);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(window), kWidth, kHeight);
  gtk_window_move(GTK_WINDOW(window), kLeft, kTop);
  if (iconPath && *iconPath) gtk_window_set_icon_from_file(GTK_WINDOW(window), iconPath, nullptr);
  // Every way of closing the window ends in "destroy", so this one handler is enough to end
  // gtk_main.
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* fixed = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(window), fixed);
  GtkWidget* label = Place(fixed, gtk_label_new(text), 18, 16, 430, 68);
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_label_set_yalign(GTK_LABEL(label), 0);
  GtkWidget* openButton = Place(fixed, gtk_button_new_with_label(kOpenButton), 18, 98, 210, 36);
  GtkWidget* quitButton = Place(fixed, gtk_button_new_with_label(kQuitButton), 244, 98, 200, 36);
  // The handler keeps the address of the parameter open, which stays valid because this function
  // does not return until gtk_main has ended.
  g_signal_connect(openButton, "clicked", G_CALLBACK(OnOpenClicked), &open);
  // Swapped, so gtk_widget_destroy receives the window rather than the button; quitting thus takes
  // the same path as the close box.
  g_signal_connect_swapped(quitButton, "clicked", G_CALLBACK(gtk_widget_destroy), window);
  // A widget must be allowed to be the default before the window accepts it as such; Enter then
  // presses the open button.
  gtk_widget_set_can_default(openButton, TRUE);
  gtk_window_set_default(GTK_WINDOW(window), openButton);

  GtkShutdownSignals signals(window);
  gtk_widget_show_all(window);
  gtk_main();
  return 1;
}

}  // namespace

}  // namespace kodiva

// C linkage keeps the name unmangled and default visibility exports it, so the program can find it
// by the text in kControllerEntryPoint; both must change together.
extern "C" __attribute__((visibility("default"))) int kodiva_run_controller(const char* windowTitle, const char* text,
                                                                            const char* iconPath,
                                                                            void (*openApplication)(void*),
                                                                            void* context) {
  return kodiva::RunControllerWindow(windowTitle, text, iconPath, {openApplication, context});
}
