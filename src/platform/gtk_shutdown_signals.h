#pragma once
// For the two window libraries (header only: the head-less program does not link GTK).
// The program keeps SIGTERM and SIGINT blocked in every thread so that it can shut down
// in order; while a GTK main loop runs, either signal closes the window as if the user
// had, on the loop's own thread.

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace kodiva {

class GtkShutdownSignals {
 public:
  explicit GtkShutdownSignals(GtkWidget* window) : window_(window) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    fd_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (fd_ >= 0) source_ = g_unix_fd_add(fd_, G_IO_IN, OnReadable, this);
  }
  ~GtkShutdownSignals() {
    if (source_) g_source_remove(source_);
    if (fd_ >= 0) close(fd_);
  }
  GtkShutdownSignals(const GtkShutdownSignals&) = delete;
  GtkShutdownSignals& operator=(const GtkShutdownSignals&) = delete;

 private:
  static gboolean OnReadable(gint fd, GIOCondition, gpointer self) {
    signalfd_siginfo info;
    while (read(fd, &info, sizeof info) == sizeof info) {
    }
    // A modal dialog (print, save) runs a loop of its own inside the window's; it has to
    // go first, or the window's loop could not end until the user answered it.
    GList* open = gtk_window_list_toplevels();
    g_list_foreach(open, reinterpret_cast<GFunc>(g_object_ref), nullptr);
    for (GList* item = open; item; item = item->next)
      if (item->data != static_cast<GtkShutdownSignals*>(self)->window_) gtk_widget_destroy(GTK_WIDGET(item->data));
    g_list_free_full(open, g_object_unref);
    gtk_widget_destroy(static_cast<GtkShutdownSignals*>(self)->window_);
    return G_SOURCE_CONTINUE;
  }

  GtkWidget* window_;
  int fd_ = -1;
  guint source_ = 0;
};

}  // namespace kodiva
