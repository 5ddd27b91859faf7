// Loads a shared library at run time, so the host starts on machines that do
// not have it: a missing video stack only means no hardware encoder is found.
#pragma once

#include <dlfcn.h>

namespace quillex::host {

class DynamicLibrary {
 public:
  explicit DynamicLibrary(const char* soname) : handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {}
  // Never unloaded: GStreamer and VA drivers keep threads and exit handlers
  // that must not outlive their code, and the host asks again later anyway.
  ~DynamicLibrary() = default;
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  bool loaded() const { return handle_ != nullptr; }

  // Looks the symbol up in the library and the libraries it depends on.
  template <typename Function>
  bool bind(Function*& function, const char* name) const {
    function = handle_ ? reinterpret_cast<Function*>(dlsym(handle_, name)) : nullptr;
    return function != nullptr;
  }

 private:
  void* handle_;
};

}  // namespace quillex::host
