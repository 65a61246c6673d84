// Shared libraries loaded at run time on POSIX.
#include <dlfcn.h>

#include <string>

#include "platform/platform.h"

namespace {

// The loader's text for the last failure, or |fallback| when it gave none.
std::string loader_reason(const char* fallback) {
  const char* text = dlerror();
  return text != nullptr ? std::string(text) : std::string(fallback);
}

}  // namespace

void* open_shared_library(const char* soname, std::string& reason) {
  // Never closed: the functions bound from it are used until the process
  // ends, and the leak checker of a sanitizer build needs the library still
  // mapped to name the frames it reports.
  void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) reason = loader_reason(soname);
  return library;
}

void* shared_library_symbol(void* library, const char* name, std::string& reason) {
  dlerror();  // clears an earlier failure, so that the text is this call's
  void* symbol = dlsym(library, name);
  if (symbol == nullptr) reason = loader_reason(name);
  return symbol;
}
