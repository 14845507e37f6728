#pragma once
// For the two window libraries (header only: the head-less program does not link GLib).
// The program keeps SIGTERM and SIGINT blocked in every thread so that it can shut down
// in order; while a GTK main loop runs, this turns either signal into a call of onSignal
// on the loop's own thread.

#include <glib-unix.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace kodiva {

class GlibShutdownSignals {
 public:
  GlibShutdownSignals(void (*onSignal)(gpointer), gpointer data) : onSignal_(onSignal), data_(data) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    fd_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (fd_ >= 0) source_ = g_unix_fd_add(fd_, G_IO_IN, OnReadable, this);
  }
  ~GlibShutdownSignals() {
    if (source_) g_source_remove(source_);
    if (fd_ >= 0) close(fd_);
  }
  GlibShutdownSignals(const GlibShutdownSignals&) = delete;
  GlibShutdownSignals& operator=(const GlibShutdownSignals&) = delete;

 private:
  static gboolean OnReadable(gint fd, GIOCondition, gpointer self) {
    signalfd_siginfo info;
    while (read(fd, &info, sizeof info) == sizeof info) {
    }
    auto* watch = static_cast<GlibShutdownSignals*>(self);
    watch->onSignal_(watch->data_);
    return G_SOURCE_CONTINUE;
  }

  void (*onSignal_)(gpointer);
  gpointer data_;
  int fd_ = -1;
  guint source_ = 0;
};

}  // namespace kodiva
