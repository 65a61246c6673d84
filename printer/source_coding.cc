#include "printer/source_coding.h"

#include <string>
#include <string_view>

#include "base/utf8.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::string convert_file_name(CodePage& code_page, const std::string& name) {
  if (code_page.utf8) return utf8_or_latin1(name);
  if (!code_page_is_open(code_page) || !has_byte_above_127(name) || !is_valid_utf8(name))
    return name;
  std::string converted;
  transcode_utf8(code_page, name, converted);
  return converted;
}

void begin_code_page_file(CodePage& code_page) {
  code_page.coding = FileCoding::kUndecided;
  code_page.file_start = true;
  code_page.held.clear();
  code_page.keep_invalid = false;
}

void begin_code_page_stream(CodePage& code_page) {
  begin_code_page_file(code_page);
  code_page.coding = FileCoding::kConverted;
  code_page.keep_invalid = true;
}

namespace {

// A piece of a file that is not UTF-8, for a printer that takes UTF-8: read
// as ISO-8859-1.
std::string_view latin1_piece(CodePage& code_page, std::string_view piece) {
  if (!has_byte_above_127(piece)) return piece;
  code_page.scratch.clear();
  append_latin1_as_utf8(code_page.scratch, piece);
  return code_page.scratch;
}

}  // namespace

std::string_view convert_source_piece(CodePage& code_page, const TextFile& source,
                                      std::string_view piece, bool ends_line) {
  if (!code_page_is_open(code_page)) return piece;
  if (code_page.coding == FileCoding::kUnchanged) {
    return code_page.utf8 ? latin1_piece(code_page, piece) : piece;
  }
  const bool file_start = code_page.file_start;
  code_page.file_start = false;
  if (code_page.held.empty() && !has_byte_above_127(piece)) return piece;
  if (code_page.coding == FileCoding::kUndecided) {
    // Every piece before this one was ASCII, so only this piece and the rest
    // of the file can make it other than UTF-8.
    Utf8Check check;
    utf8_check_feed(check, piece);
    const bool utf8 = check.valid && file_is_utf8_from(source, check);
    code_page.coding = utf8 ? FileCoding::kConverted : FileCoding::kUnchanged;
    if (!utf8) return code_page.utf8 ? latin1_piece(code_page, piece) : piece;
  }
  std::string_view text = piece;
  if (!code_page.held.empty()) {
    code_page.joined.assign(code_page.held);
    code_page.joined.append(piece);
    code_page.held.clear();
    text = code_page.joined;
  }
  if (file_start && text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    text.remove_prefix(kByteOrderMark.size());
  if (!ends_line) {
    const size_t whole = whole_characters(text);
    code_page.held.assign(text.substr(whole));
    text = text.substr(0, whole);
  }
  if (!has_byte_above_127(text)) return text;
  if (code_page.utf8) {
    // The text stays UTF-8; in a stream a byte that begins no character is
    // read as ISO-8859-1.
    if (!code_page.keep_invalid) return text;
    code_page.scratch.clear();
    append_utf8_or_latin1(code_page.scratch, text);
    return code_page.scratch;
  }
  transcode_utf8(code_page, text, code_page.scratch);
  return code_page.scratch;
}
