#include "preview/drawing_library.h"

#include <string>

#include "platform/platform.h"

const DrawingLibrary* open_drawing_library(std::string& reason) {
  static DrawingLibrary library;
  static std::string failure;
  static const bool loaded = [] {
    std::string why;
    void* cairo = open_shared_library("libcairo.so.2", why);
    void* fontconfig = cairo != nullptr ? open_shared_library("libfontconfig.so.1", why) : nullptr;
    bool ok = cairo != nullptr && fontconfig != nullptr;
#define VESK_DRAWING_BIND(name) ok = ok && bind_shared_function(cairo, #name, library.name, why);
    VESK_CAIRO_FUNCTIONS(VESK_DRAWING_BIND)
#undef VESK_DRAWING_BIND
#define VESK_DRAWING_BIND(name) \
  ok = ok && bind_shared_function(fontconfig, #name, library.name, why);
    VESK_FONTCONFIG_FUNCTIONS(VESK_DRAWING_BIND)
#undef VESK_DRAWING_BIND
    if (!ok) failure = "the preview's drawing library cannot be loaded: " + why;
    return ok;
  }();
  if (!loaded) reason = failure;
  return loaded ? &library : nullptr;
}
