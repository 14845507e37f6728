#include "app/shared_library.h"

#include <dlfcn.h>

namespace kodiva {

// RTLD_NODELETE: the window libraries bring GTK and GLib with them, which cannot be
// unloaded and started again in the same process (the controller window may follow the
// application window). Unloading therefore only releases our handle.
SharedLibrary::SharedLibrary(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {}

SharedLibrary::~SharedLibrary() {
  if (handle_) dlclose(handle_);
}

void* SharedLibrary::Symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

}  // namespace kodiva
