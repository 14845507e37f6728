#pragma once
// A shared library loaded at run time (dlopen), unloaded when this object goes.

#include <string>

namespace kodiva {

class SharedLibrary {
 public:
  explicit SharedLibrary(const std::string& path);
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  bool Loaded() const { return handle_ != nullptr; }
  // The exported symbol, or null when the library lacks it (or did not load).
  void* Symbol(const char* name) const;
  template <typename Function>
  Function* Entry(const char* name) const {
    return reinterpret_cast<Function*>(Symbol(name));
  }

 private:
  void* handle_ = nullptr;
};

}  // namespace kodiva
