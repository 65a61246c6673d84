/*
 * Opens Cairo and then Fontconfig at run time and binds the functions of both into one table.
 */
#include "preview/drawing_library.h"

#include <string>

#include "platform/platform.h"

namespace {

bool bind_drawing_library(DrawingLibrary& library, std::string& why) {
  void* handle = open_shared_library("libcairo.so.2", why);
  // The macro list extends this condition by one term per function, so a missing one ends the load
  // before Fontconfig is opened.
  if (!(handle != nullptr VESK_CAIRO_FUNCTIONS(VESK_BIND_FUNCTION))) return false;
  handle = open_shared_library("libfontconfig.so.1", why);
  return handle != nullptr VESK_FONTCONFIG_FUNCTIONS(VESK_BIND_FUNCTION);
}

}  // namespace

const DrawingLibrary* open_drawing_library(std::string& reason) {
  return load_library_once<DrawingLibrary>(bind_drawing_library, "the preview's drawing library",
                                           reason);
}
