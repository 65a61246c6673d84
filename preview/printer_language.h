// The command language of a printer, which decides how the preview reads the
// stream, and the kind of document the printer takes.
#ifndef VESK_PREVIEW_PRINTER_LANGUAGE_H_
#define VESK_PREVIEW_PRINTER_LANGUAGE_H_

#include <cstdint>

enum PrinterLanguage : uint8_t {
  LANGUAGE_ESCP,  // the default: a definition without LANGUAGE
  LANGUAGE_PROPRINTER,
  LANGUAGE_PCL,
  LANGUAGE_TEXT,  // printable bytes and the five control codes of plain text
};

enum DocumentType : uint8_t {
  DOCUMENT_STREAM,  // the default: the printer takes the byte stream
  DOCUMENT_PDF,     // the printer takes the stream rendered as PDF pages
};

#endif  // VESK_PREVIEW_PRINTER_LANGUAGE_H_
