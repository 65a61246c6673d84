#include "format/line_formatter.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "format/byte_blocks.h"
#include "format/page_geometry.h"
#include "printer/printer_definition.h"
#include "settings/settings.h"

LineFormatterState line_formatter_state;

namespace {

constexpr char kFormFeed = 12;
constexpr char kTab = 9;

// For each byte, its place in kControlBytes, or -1 for any other byte.
constexpr std::array<int8_t, 256> kControlIndex = [] {
  std::array<int8_t, 256> index{};
  index.fill(-1);
  for (size_t k = 0; k < kControlBytes.size(); ++k) {
    index[static_cast<unsigned char>(kControlBytes[k])] = static_cast<int8_t>(k);
  }
  return index;
}();

// Bytes that need more than being copied: everything else is taken over in
// runs, which keeps the common case to one copy per run. A zero byte ends the
// line's text, as the end of a C string would; the control bytes, the tab and
// the form feed always need a look. A '/' matters only where it may open a
// comment, a '*' only where it may close one: in a line comment, or with
// highlighting off, both are plain. Where lines are looked for, the line feed
// ends the scan, and read as text a carriage return may belong to it.
using ByteTable = std::array<bool, 256>;

enum ScanMode { kScanPiece = 0, kScanLines = 1, kScanTextLines = 2 };
enum CommentWatch { kWatchNothing = 0, kWatchSlash = 1, kWatchStar = 2 };

constexpr ByteTable byte_table(int mode, int watch) {
  ByteTable special{};
  for (unsigned char c : {kFormFeed, kTab, '\0'}) special[c] = true;
  for (char c : kControlBytes) special[static_cast<unsigned char>(c)] = true;
  if (watch == kWatchSlash) special['/'] = true;
  if (watch == kWatchStar) special['*'] = true;
  if (mode != kScanPiece) special['\n'] = true;
  if (mode == kScanTextLines) special['\r'] = true;
  return special;
}

constexpr std::array<std::array<ByteTable, 3>, 3> kTables = [] {
  std::array<std::array<ByteTable, 3>, 3> tables{};
  for (int mode = 0; mode < 3; ++mode) {
    for (int watch = 0; watch < 3; ++watch) tables[mode][watch] = byte_table(mode, watch);
  }
  return tables;
}();

// Which of '/' and '*' the comment state |comment| makes worth a look.
int comment_watch(int16_t comment, bool highlighting) {
  if (comment == kBlockComment) return kWatchStar;
  if (comment == kNoComment && highlighting) return kWatchSlash;
  return kWatchNothing;
}

// What the loop looks for in the comment state |comment|: the special set of
// |mode|, and the watched byte ('/' or '*') that the block scan flags besides
// the bytes below 32; looked up again wherever the comment state changes.
// Where neither is watched, the byte is 1: below 32, so that the scan flags
// nothing more, and in no special set, so that no special byte is taken for
// a comment mark.
constexpr uint64_t kOnes = 0x0101010101010101u;
constexpr std::array<unsigned char, 3> kWatchedByte = {1, '/', '*'};
struct Watch {
  const ByteTable* table;
  unsigned char byte;
};
[[gnu::always_inline]] inline Watch watch_for(int mode, int16_t comment, bool highlighting) {
  const int watch = comment_watch(comment, highlighting);
  return {&kTables[mode][watch], kWatchedByte[watch]};
}

// |text| as the printer stream sends it when it is written as text.
std::string as_printed(std::string_view text) {
  std::string printed;
  for (char c : text) {
    if (c == '\n') {
      printed.append(kLineEnd);
    } else {
      printed.push_back(c);
    }
  }
  return printed;
}

// The number field of |value|: right-aligned in four columns, as "%4d"
// would write it, and a bar; set into the state's field.
void number_field(int32_t value, LineFormatterState& state) {
  std::array<char, 16>& field = state.number_field;
  field.back() = '|';
  state.number_length = 1 + write_number_4d(value, field.data() + field.size() - 1);
}

// The number field of the state's line counter: one step on from the last
// line's field when the counter went up by one, else converted afresh.
[[gnu::always_inline]] inline std::string_view counter_field(LineFormatterState& state) {
  int32_t value = state.line_counter;
  std::array<char, 16>& field = state.number_field;
  if (value != state.field_value) {
    if (state.field_value < 0 || state.field_value == INT32_MAX || value != state.field_value + 1) {
      number_field(value, state);
    } else if (std::endian::native == std::endian::little && field[field.size() - 2] != '9') {
      // The common step: only the last digit changes. The field's last eight
      // bytes are stepped as one word, so that copying the field next reads
      // them from that one store, never from a store of a single byte.
      uint64_t tail;
      std::memcpy(&tail, field.data() + field.size() - 8, 8);
      tail += uint64_t{1} << 48;  // the byte before the bar
      std::memcpy(field.data() + field.size() - 8, &tail, 8);
    } else {
      size_t start = field.size() - state.number_length;
      size_t at = field.size() - 1;  // before the bar
      while (at > start && field[at - 1] == '9') field[--at] = '0';
      if (at == start) {
        field[--at] = '1';
        ++state.number_length;
      } else if (field[at - 1] == ' ') {
        field[at - 1] = '1';
      } else {
        ++field[at - 1];
      }
    }
    state.field_value = value;
  }
  return std::string_view(field.data() + field.size() - state.number_length, state.number_length);
}

// The rules of a printed line, each written once: the loop below, the start
// and end of a line and the bytes it leaves to its caller use them. Each stores its bytes from
// |out| on, where the room it names is free, and returns where they end.

// A line's start: the margin, the number field and, in a block comment that
// goes on, the highlight; |prefix| gets the columns of margin and number.
constexpr size_t line_start_room(size_t margin, std::string_view on) {
  return margin + kNumberText + 1 + on.size();
}
[[gnu::always_inline]] inline char* put_line_start(size_t margin, bool line_numbers,
                                                   std::string_view on, LineFormatterState& state,
                                                   char* out, int64_t& prefix) {
  char* const begin = out;
  if (margin > 0) {
    std::memset(out, ' ', margin);
    out += margin;
  }
  if (line_numbers) {
    std::string_view field = counter_field(state);
    copy_bytes(out, field.data(), field.size());
    out += field.size();
  }
  prefix = out - begin;
  if (state.comment_state != kNoComment) {
    copy_bytes(out, on.data(), on.size());
    out += on.size();
  }
  return out;
}

// A full printed line ends and its continuation begins, indented.
constexpr size_t wrap_room(size_t continuation) { return kLineEnd.size() + continuation; }
[[gnu::always_inline]] inline char* put_wrap(size_t continuation, char* out) {
  copy_bytes(out, kLineEnd.data(), kLineEnd.size());
  out += kLineEnd.size();
  std::memset(out, ' ', continuation);
  return out + continuation;
}

// A '/' that may open a comment, or a '*' that may close one; |next| is the
// byte after it when |has_next|. Highlighting, a '/' before '*' or '/' opens
// a block or a line comment, its highlight before it; in a block comment,
// "*/" closes it, the highlight's end after it.
constexpr size_t comment_mark_room(std::string_view on, std::string_view off) {
  return 2 + on.size() + off.size();
}
struct CommentMark {
  char* out;
  int16_t comment;  // the comment state after it
  size_t taken;     // bytes taken: 1, or 2 for a closing "*/"
};
[[gnu::always_inline]] inline CommentMark put_comment_mark(char c, bool has_next, char next,
                                                           int16_t comment, bool highlighting,
                                                           std::string_view on,
                                                           std::string_view off, char* out) {
  if (c == '/') {
    if (highlighting && comment == kNoComment && has_next && (next == '*' || next == '/')) {
      copy_bytes(out, on.data(), on.size());
      out += on.size();
      comment = next == '*' ? kBlockComment : kLineComment;
    }
    *out++ = '/';
    return {out, comment, 1};
  }
  if (comment == kBlockComment && has_next && next == '/') {
    copy_bytes(out, "*/", 2);
    copy_bytes(out + 2, off.data(), off.size());
    return {out + 2 + off.size(), kNoComment, 2};
  }
  *out++ = '*';
  return {out, comment, 1};
}

// A line's end: the highlight's end in a comment, and the line end. A line
// comment ends with its line; the next line has the next number.
constexpr size_t line_end_room(std::string_view off) { return off.size() + kLineEnd.size(); }
[[gnu::always_inline]] inline char* put_line_end(int16_t comment, std::string_view off, char* out) {
  if (comment != kNoComment) {
    copy_bytes(out, off.data(), off.size());
    out += off.size();
  }
  copy_bytes(out, kLineEnd.data(), kLineEnd.size());
  return out + kLineEnd.size();
}
inline void close_line(LineFormatterState& state, int16_t comment) {
  state.comment_state = comment == kLineComment ? kNoComment : comment;
  state.line_counter = static_cast<int32_t>(static_cast<uint32_t>(state.line_counter) + 1u);
}

// The column bookkeeping, in one place. |count| printed columns
// move the line on; once it is full, the next byte wraps it first.
[[gnu::always_inline]] inline void advance(int64_t& column, bool& wrap_due, int64_t count,
                                           int64_t line_columns) {
  column += count;
  wrap_due = column >= line_columns;
}

// The most bytes a run of plain bytes takes at |column|, with |left| bytes
// before the end of what may be looked at: what fits before the line is full,
// and at least one byte (the line may be full already and not wrap).
[[gnu::always_inline]] inline size_t run_most(int64_t column, int64_t line_columns, size_t left) {
  int64_t room = line_columns - column;
  if (room <= 1) return 1;
  return static_cast<uint64_t>(room) < left ? static_cast<size_t>(room) : left;
}

// The length of the line end at |i| of the |size| bytes seen, for a byte of
// the line-end set of the scan: a line feed, or, read as text, a carriage
// return with a line feed after it; 0 for a carriage return without one
// (of its own, or the last byte seen, whose next byte is still to come).
[[gnu::always_inline]] inline size_t line_end_length(const char* text, size_t i, size_t size) {
  if (text[i] == '\n') return 1;
  return i + 1 < size && text[i + 1] == '\n' ? 2 : 0;
}

// A wrap moves the line to its continuation's column, one printed line on.
[[gnu::always_inline]] inline void after_wrap(int64_t& column, bool& wrap_due, int64_t& lines_used,
                                              size_t continuation) {
  column = static_cast<int64_t>(continuation);
  ++lines_used;
  wrap_due = false;
}

// Stores what |put| stores, at most |room| bytes, into the printer stream:
// straight into its window where they fit, else through the writer that
// hands the buffer on when it is full.
template <typename Put>
inline void emit(PrinterStream& printer, size_t room, Put put) {
  if (char* at = reserve(printer, room)) {
    commit(printer, put(at));
    return;
  }
  std::string scratch(room, '\0');
  const char* end = put(scratch.data());
  write_plain(printer, scratch.data(), static_cast<size_t>(end - scratch.data()));
}

// Ends a full printed line and starts its continuation.
void wrap(const LineLayout& layout, LineInProgress& line, PrinterStream& printer) {
  const size_t continuation = layout.continuation;
  emit(printer, wrap_room(continuation), [&](char* out) { return put_wrap(continuation, out); });
  after_wrap(line.column, line.wrap_due, line.lines_used, continuation);
}

// The blanks a tab makes at |column| of the printed line, whose first line's
// margin and number field take |prefix| columns: at least one; then up to the
// next stop, or to one column past the line length when no stop comes first.
// The stops count printed columns from the prefix on: a control string takes
// none, so the text after it lines up as it would without it.
inline int64_t tab_blanks(const LineLayout& layout, int64_t column, int64_t prefix) {
  const int64_t position = column - prefix;
  int64_t most = layout.line_columns + 1 - column;
  if (most <= 1) return 1;
  int64_t first = position + 1 < 0 ? 0 : position + 1;
  if (first >= kRulerSize) return most;
  int64_t stop = layout.stop_from[static_cast<size_t>(first)];
  if (stop >= kRulerSize) return most;
  return stop - position < most ? stop - position : most;
}

// A byte that the loop leaves to its caller, other than the zero byte: a
// form feed, or a carriage return of its own, '/' or '*' whose next byte the
// loop was not given; |next| is the byte after it when |has_next|. A full
// line wraps first. Returns how many bytes after |c| it took as well.
[[gnu::noinline]] size_t rare_byte(const LineLayout& layout, LineInProgress& line, char c,
                                   bool has_next, char next, PrinterStream& printer) {
  if (line.wrap_due) wrap(layout, line, printer);
  LineFormatterState& state = line_formatter_state;
  size_t taken = 0;
  int64_t columns = 0;
  if (c == '/' || c == '*') {
    const std::string_view on = layout.highlight_on;
    const std::string_view off = layout.highlight_off;
    emit(printer, comment_mark_room(on, off), [&](char* out) {
      CommentMark mark = put_comment_mark(c, has_next, next, state.comment_state,
                                          layout.highlighting, on, off, out);
      state.comment_state = mark.comment;
      taken = mark.taken - 1;
      return mark.out;
    });
    columns = static_cast<int64_t>(taken + 1);
  } else if (c == kFormFeed) {
    write_plain(printer, "\f", 1);
    columns = 1;
    line.form_feed = true;
  } else {
    // A carriage return of its own, as the loop takes it where the byte
    // after it is given.
    write_plain(printer, "\r", 1);
    columns = 1;
  }
  advance(line.column, line.wrap_due, columns, layout.line_columns);
  return taken;
}

// A character of more than one byte, under UTF-8: it takes its display
// width. A full line wraps first, as does one where a wide character would
// pass the line length and would fit in the continuation; a character of no
// width stays with the one before it and never begins a continuation. An
// invalid byte, which the text read as UTF-8 never holds, takes one column.
// Returns the bytes it took.
[[gnu::noinline]] size_t utf8_character(const LineLayout& layout, LineInProgress& line,
                                        const char* text, size_t size, PrinterStream& printer) {
  const Utf8Character character = decode_utf8(std::string_view(text, size));
  const int64_t width = character.valid ? display_width(character.code) : 1;
  if (width > 0) {
    const int64_t line_columns = layout.line_columns;
    const bool past_the_end = line.column < line_columns && line.column + width > line_columns &&
                              static_cast<int64_t>(layout.continuation) + width <= line_columns;
    if (line.wrap_due || past_the_end) wrap(layout, line, printer);
  }
  write_plain(printer, text, character.length);
  if (width > 0) advance(line.column, line.wrap_due, width, layout.line_columns);
  return character.length;
}

// Why the loop stopped; what it stored up to there is in the window, and the
// line's counters are up to date.
enum class Stop {
  kEnd,        // every byte given is taken
  kLineEnd,    // a line end was taken: the line is over
  kNeedsNext,  // the last byte given ('/', '*', or read as text '\r') is told by the next
  kRare,       // the next byte is one that the loop leaves to its caller
  kNoRoom,     // what comes next does not fit in the window: |Window::need| bytes
  kPageFull,   // a wrap would take more printed lines than given
};

// Where the loop stores the line's bytes: from |out| up to |end|.
struct Window {
  char* out;
  char* end;
  size_t need = 0;  // with Stop::kNoRoom, the room the next step takes
};

// What the loop reads of the layout, in a record of its caller's own, made
// once for many lines: a store of a byte may alias the layout, which would
// make its fields be read again after every store.
struct TextRules {
  const LineLayout* layout;  // for the tab stops
  int64_t line_columns;
  size_t continuation;
  std::string_view on;
  std::string_view off;
  bool highlighting;
  int mode;  // the special set: which bytes end a line
};
TextRules text_rules(const LineLayout& layout, int mode) {
  return {&layout,
          layout.line_columns,
          layout.continuation,
          layout.highlight_on,
          layout.highlight_off,
          layout.highlighting,
          mode};
}

// The run of plain bytes at |text|, copied to |out|: its length, at most
// |most|. It is looked for a block at a time, each block copied while it is
// looked at, as long as whole blocks may be read and written (the length
// below |block_room|); near the end of either buffer byte by byte, storing
// no more than |out_room| bytes. The bytes copied past the run's end are
// written over later. A control byte that is plain after all goes on with
// the run.
[[gnu::always_inline]] inline size_t copy_plain_run(const Watch& watch, const char* text, char* out,
                                                    size_t most, size_t block_room,
                                                    size_t out_room) {
  const ByteTable& special = *watch.table;
  size_t count = 0;
  while (count < most) {
    if (count >= block_room) {
      while (count < most && count < out_room &&
             !special[static_cast<unsigned char>(text[count])]) {
        out[count] = text[count];
        ++count;
      }
      return count;
    }
    uint64_t bits = copy_block_candidates(text + count, out + count, watch.byte);
    while (bits != 0 &&
           !special[static_cast<unsigned char>(text[count + std::countr_zero(bits)])]) {
      bits &= bits - 1;
    }
    if (bits != 0) {
      count += static_cast<size_t>(std::countr_zero(bits));
      break;
    }
    count += kBlock;
  }
  return count < most ? count : most;
}

// The one loop of the formatter: it stores the bytes of |text| from |at| on
// into |window|, as the line's rules make them, and stops at the line end, at
// the end of the |size| bytes given, at a byte that needs more than the rules
// here, where the window is full, or where a wrap would take the line past
// |most_lines| printed lines. The first |readable| bytes of |text| (at least
// |size|) may be read, though only |size| are taken. The line's counters
// and |comment| live in locals meanwhile, so that the stores into the window
// cannot make them be read back; the control bytes' states |controls|, which
// few lines change, are changed where they stand.
[[gnu::always_inline]] inline Stop store_text(const TextRules& rules, LineInProgress& line,
                                              int16_t& comment, uint8_t& controls, Window& window,
                                              const char* text, size_t& at, size_t size,
                                              size_t readable, int64_t most_lines) {
  const LineLayout& layout = *rules.layout;
  const int mode = rules.mode;
  const int64_t line_columns = rules.line_columns;
  const bool highlighting = rules.highlighting;
  const std::string_view on = rules.on;
  const std::string_view off = rules.off;
  const size_t continuation = rules.continuation;
  const int64_t prefix = line.prefix_length;
  char* out = window.out;
  char* const out_end = window.end;
  int64_t column = line.column;
  int64_t lines_used = line.lines_used;
  bool wrap_due = line.wrap_due;
  int16_t state = comment;
  size_t i = at;
  auto fits = [&](size_t count) { return count <= static_cast<size_t>(out_end - out); };
  auto stop = [&](Stop why, size_t need = 0) {
    window.out = out;
    window.need = need;
    line.column = column;
    line.lines_used = lines_used;
    line.wrap_due = wrap_due;
    comment = state;
    at = i;
    return why;
  };
  // A full line goes on in a printed line of its own, while the printed
  // lines given last and the window has room; true where it cannot.
  Stop blocked = Stop::kEnd;
  size_t blocked_need = 0;
  auto wrap_blocked = [&]() __attribute__((always_inline)) {
    if (lines_used >= most_lines) {
      blocked = Stop::kPageFull;
      return true;
    }
    if (!fits(wrap_room(continuation))) {
      blocked = Stop::kNoRoom;
      blocked_need = wrap_room(continuation);
      return true;
    }
    out = put_wrap(continuation, out);
    after_wrap(column, wrap_due, lines_used, continuation);
    return false;
  };
  Watch watch = watch_for(mode, state, highlighting);

  while (i < size) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!(*watch.table)[c]) {
      if (wrap_due && wrap_blocked()) return stop(blocked, blocked_need);
      // A run of plain bytes, no longer than what fits before the line is
      // full (at least one byte).
      const size_t most_bytes = run_most(column, line_columns, size - i);
      const size_t out_room = static_cast<size_t>(out_end - out);
      const size_t in_room = readable - i;
      const size_t room = out_room < in_room ? out_room : in_room;
      const size_t count = copy_plain_run(watch, text + i, out, most_bytes,
                                          room >= kBlock ? room - (kBlock - 1) : 0, out_room);
      if (count == 0) return stop(Stop::kNoRoom, 1);
      out += count;
      advance(column, wrap_due, static_cast<int64_t>(count), line_columns);
      i += count;
      continue;
    }
    if (c == kTab) {
      if (wrap_due && wrap_blocked()) return stop(blocked, blocked_need);
      const int64_t blanks = tab_blanks(layout, column, prefix);
      const size_t count = static_cast<size_t>(blanks);
      if (!store_blanks(out, count, static_cast<size_t>(out_end - out))) {
        return stop(Stop::kNoRoom, count);
      }
      out += count;
      advance(column, wrap_due, blanks, line_columns);
      ++i;
      continue;
    }
    if (c == '\n' || c == '\r') {  // a carriage return only where read as text
      if (const size_t ending = line_end_length(text, i, size)) {
        i += ending;
        return stop(Stop::kLineEnd);
      }
      // As the last byte given, its next byte tells; before another byte it
      // is a byte of the line, taken below.
      if (i + 1 == size) return stop(Stop::kNeedsNext);
    } else if (c == watch.byte) {
      // A '/' that may open a comment or a '*' that may close one, told by
      // the byte after it. Compared with the byte watched, not with both
      // constants, so that the tests before it stay tests, which the
      // processor foretells better than one jump through a table.
      if (i + 1 == size) return stop(Stop::kNeedsNext);
      if (wrap_due && wrap_blocked()) return stop(blocked, blocked_need);
      if (!fits(comment_mark_room(on, off))) {
        return stop(Stop::kNoRoom, comment_mark_room(on, off));
      }
      const int16_t before = state;
      const CommentMark mark = put_comment_mark(static_cast<char>(c), true, text[i + 1], state,
                                                highlighting, on, off, out);
      advance(column, wrap_due, static_cast<int64_t>(mark.taken), line_columns);
      i += mark.taken;
      out = mark.out;
      state = mark.comment;
      if (state != before) watch = watch_for(mode, state, highlighting);
      continue;
    }
    if (c == '\r') [[unlikely]] {
      // A carriage return of its own takes a column.
      if (wrap_due && wrap_blocked()) return stop(blocked, blocked_need);
      if (!fits(1)) return stop(Stop::kNoRoom, 1);
      *out++ = '\r';
      advance(column, wrap_due, 1, line_columns);
      ++i;
      continue;
    }
    // A form feed or a zero byte is left to the caller.
    const int k = kControlIndex[c];
    if (k < 0) return stop(Stop::kRare);
    // A control byte switches its style over, where control bytes are acted
    // on, and is left out where not; either way a full line wraps first. Its
    // string takes no column: the line may still be full, after a wrap to a
    // continuation at or past the line length.
    if (wrap_due && wrap_blocked()) return stop(blocked, blocked_need);
    if (layout.control_codes) {
      const uint8_t bit = static_cast<uint8_t>(1u << k);
      const std::string& string =
          layout.control_strings[2 * static_cast<size_t>(k) + ((controls & bit) ? 1 : 0)];
      if (!fits(string.size())) return stop(Stop::kNoRoom, string.size());
      copy_bytes(out, string.data(), string.size());
      out += string.size();
      controls ^= bit;
    }
    advance(column, wrap_due, 0, line_columns);
    ++i;
  }
  return stop(Stop::kEnd);
}

}  // namespace

size_t write_number_4d(int32_t value, char* end) {
  bool negative = value < 0;
  uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  char* at = end;
  do {
    *--at = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) *--at = '-';
  while (end - at < 4) *--at = ' ';
  return static_cast<size_t>(end - at);
}

LineLayout line_layout(ColumnRule columns) {
  LineLayout layout;
  layout.columns = columns;
  layout.line_columns = whole_count(page_geometry.line_columns);
  int64_t left = whole_count(page_geometry.left_columns);
  layout.margin = left > 0 ? static_cast<size_t>(left) : 0;
  layout.continuation = left + 5 > 0 ? static_cast<size_t>(left + 5) : 0;
  layout.line_numbers = settings.style_flags & STYLE_LINE_NUMBERS;
  layout.highlighting = settings.style_flags & STYLE_HIGHLIGHT_COMMENTS;
  layout.control_codes = settings.style_flags & STYLE_CONTROL_CODES;
  layout.highlight_on = as_printed(printer_definition.highlight_on);
  layout.highlight_off = as_printed(printer_definition.highlight_off);
  const PrinterDefinition& codes = printer_definition;
  layout.control_strings = {as_printed(codes.bold_on),          as_printed(codes.bold_off),
                            as_printed(codes.double_strike_on), as_printed(codes.double_strike_off),
                            as_printed(codes.underscore_on),    as_printed(codes.underscore_off),
                            as_printed(codes.italic_on),        as_printed(codes.italic_off)};
  int16_t next = kRulerSize;
  layout.stop_from[kRulerSize] = next;
  for (int at = kRulerSize - 1; at >= 0; --at) {
    if (page_geometry.ruler[static_cast<size_t>(at)] == '!') next = static_cast<int16_t>(at);
    layout.stop_from[static_cast<size_t>(at)] = next;
  }
  std::array<int16_t, LineLayout::kLeadTabs + 1>& blanks = layout.lead_blanks;
  blanks.fill(-1);
  blanks[0] = 0;
  size_t position = 0;
  for (size_t tabs = 1; tabs <= LineLayout::kLeadTabs; ++tabs) {
    // A tab goes on to the first stop after its position.
    if (position + 1 >= kRulerSize) break;
    size_t stop = static_cast<size_t>(layout.stop_from[position + 1]);
    if (stop >= kRulerSize) break;
    blanks[tabs] = static_cast<int16_t>(stop);
    position = stop;
  }
  return layout;
}

namespace {

// The start and the end of a line, inlined where a whole line is formatted in
// one call (format_source_line); begin_line and end_line are the same for a
// line formatted piece by piece.
[[gnu::always_inline]] inline void begin_line_inline(const LineLayout& layout, LineInProgress& line,
                                                     PrinterStream& printer) {
  LineFormatterState& state = line_formatter_state;
  // Field by field: the record is read back at once, piece by piece.
  line.lines_used = 1;
  line.form_feed = false;
  line.wrap_due = false;
  line.cut = false;
  line.holding = false;
  line.held = 0;
  int64_t prefix = 0;
  const std::string_view on = layout.highlight_on;
  emit(printer, line_start_room(layout.margin, on), [&](char* out) {
    return put_line_start(layout.margin, layout.line_numbers, on, state, out, prefix);
  });
  line.column = prefix;
  line.prefix_length = prefix;
}

}  // namespace

void begin_line(const LineLayout& layout, LineInProgress& line, PrinterStream& printer) {
  begin_line_inline(layout, line, printer);
}

namespace {

// Formats |text| into the line with the loop, through the printer stream's
// window, the bytes the loop leaves to rare_byte and, under UTF-8, the
// characters of more than one byte to utf8_character. A step that does not fit in
// the window is stored in |spill| and written through the stream, which fills
// its buffer and hands it on only when it is full, as for any other write.
ScanResult format_bytes(const LineLayout& layout, LineInProgress& line, int mode, const char* text,
                        size_t size, bool more_follows, PrinterStream& printer) {
  ScanResult result;
  size_t i = 0;
  // After a zero byte the line's text is over; only its end is looked for.
  auto skip_cut_text = [&](size_t from) {
    result.taken = size;
    if (mode == kScanPiece || from >= size) return result;
    const void* feed = std::memchr(text + from, '\n', size - from);
    if (feed != nullptr) {
      result.taken = static_cast<size_t>(static_cast<const char*>(feed) - text) + 1;
      result.line_ended = true;
    }
    return result;
  };
  if (line.cut) return skip_cut_text(0);
  if (line.holding) {
    if (size == 0) return result;
    line.holding = false;
    i = rare_byte(layout, line, line.held, true, text[0], printer);
  }
  int16_t& comment = line_formatter_state.comment_state;
  uint8_t& controls = line_formatter_state.controls_on;
  const TextRules rules = text_rules(layout, mode);
  std::string spill;
  size_t spill_need = 0;
  const bool utf8 = layout.columns == ColumnRule::kUtf8;
  size_t ascii_end = 0;
  for (;;) {
    Window window{reserve(printer, 0), window_end(printer)};
    if (spill_need > 0) {
      if (spill.size() < spill_need) spill.resize(spill_need);
      window = Window{spill.data(), spill.data() + spill_need};
    }
    // Under UTF-8 the loop takes the ASCII bytes before the next character of
    // more than one byte, which utf8_character takes.
    if (utf8 && i >= ascii_end) ascii_end = i + ascii_length(text + i, size - i);
    const Stop stop = store_text(rules, line, comment, controls, window, text, i,
                                 utf8 ? ascii_end : size, size, INT64_MAX);
    if (spill_need > 0) {
      write_plain(printer, spill.data(), static_cast<size_t>(window.out - spill.data()));
      spill_need = 0;
    } else {
      commit(printer, window.out);
    }
    const char c = i < size ? text[i] : '\0';
    switch (stop) {
      case Stop::kEnd:
      case Stop::kPageFull:  // no page lines are given here
        if (i < size) {
          i += utf8_character(layout, line, text + i, size - i, printer);
          break;
        }
        result.taken = size;
        return result;
      case Stop::kLineEnd:
        result.taken = i;
        result.line_ended = true;
        return result;
      case Stop::kNeedsNext:
        if (i + 1 == size) {
          if (more_follows && c == '\r') {
            // It may pair with a line feed still to come.
            result.taken = i;
            return result;
          }
          if (more_follows) {
            // Whether it opens or closes a comment depends on the next piece.
            line.held = c;
            line.holding = true;
            result.taken = size;
            return result;
          }
          i += 1 + rare_byte(layout, line, c, false, '\0', printer);
          break;
        }
        // Under UTF-8 the loop stopped before the character that tells.
        [[fallthrough]];
      case Stop::kRare:
        if (c == '\0') {
          line.cut = true;
          return skip_cut_text(i + 1);
        }
        i += 1 +
             rare_byte(layout, line, c, i + 1 < size, i + 1 < size ? text[i + 1] : '\0', printer);
        break;
      case Stop::kNoRoom:
        // The buffer grows for it while it is below its full size.
        if (reserve(printer, window.need) == nullptr) spill_need = window.need;
        break;
    }
  }
}

}  // namespace

void format_piece(const LineLayout& layout, LineInProgress& line, std::string_view piece,
                  PrinterStream& printer) {
  format_bytes(layout, line, kScanPiece, piece.data(), piece.size(), true, printer);
}

ScanResult format_scan(const LineLayout& layout, LineInProgress& line, std::string_view text,
                       bool text_mode, bool more_follows, PrinterStream& printer) {
  return format_bytes(layout, line, text_mode ? kScanTextLines : kScanLines, text.data(),
                      text.size(), more_follows, printer);
}

namespace {

[[gnu::always_inline]] inline LineResult end_line_inline(const LineLayout& layout,
                                                         LineInProgress& line,
                                                         PrinterStream& printer) {
  LineFormatterState& state = line_formatter_state;
  if (line.holding) {
    line.holding = false;
    rare_byte(layout, line, line.held, false, '\0', printer);
  }
  const int16_t comment = state.comment_state;
  const std::string_view off = layout.highlight_off;
  emit(printer, line_end_room(off), [&](char* out) { return put_line_end(comment, off, out); });
  close_line(state, comment);
  return LineResult{line.lines_used, line.form_feed};
}

}  // namespace

LineResult end_line(const LineLayout& layout, LineInProgress& line, PrinterStream& printer) {
  return end_line_inline(layout, line, printer);
}

LineResult format_source_line(const LineLayout& layout, TextFile& source, PrinterStream& printer) {
  LineInProgress line;
  begin_line_inline(layout, line, printer);
  const int mode = source.byte_for_byte ? kScanLines : kScanTextLines;
  bool more_follows = true;
  for (;;) {
    std::string_view unread = unread_bytes(source);
    ScanResult scan =
        format_bytes(layout, line, mode, unread.data(), unread.size(), more_follows, printer);
    take_bytes(source, scan.taken);
    if (scan.line_ended) break;
    if (!read_more(source)) {
      // The file ends the line; a carriage return held back is its last byte.
      if (unread_bytes(source).empty()) break;
      more_follows = false;
    }
  }
  return end_line_inline(layout, line, printer);
}

SimpleLines format_simple_lines(const LineLayout& layout, TextFile& source, PrinterStream& printer,
                                int64_t page_lines, std::span<uint64_t> line_ends,
                                size_t text_end) {
  SimpleLines done;
  LineFormatterState& state = line_formatter_state;
  const int mode = source.byte_for_byte ? kScanLines : kScanTextLines;
  const char* const text = source.buffer.data();
  // Only the bytes read are looked at, blocks and the word of a line's
  // leading tabs included; lines are taken only up to |text_end|.
  const size_t readable = source.buffer_end;
  const size_t size = text_end < readable ? text_end : readable;
  const size_t first = source.buffer_pos;
  size_t at = first;
  // What every line needs, in locals: a store of a byte may alias any
  // memory, so that values read through a reference are read again after it.
  const int64_t line_columns = layout.line_columns;
  const size_t margin = layout.margin;
  const bool line_numbers = layout.line_numbers;
  const std::string_view on = layout.highlight_on;
  const std::string_view off = layout.highlight_off;
  const size_t start_room = line_start_room(margin, on);
  const auto& lead_blanks = layout.lead_blanks;
  const TextRules rules = text_rules(layout, mode);
  const uint64_t position_at_0 = source.position - first;  // of the buffer's first byte
  // The stream's window: the lines are stored from |out| on and committed
  // together at the end.
  char* out = reserve(printer, start_room);
  if (out == nullptr) return done;
  char* const out_end = window_end(printer);
  auto fits = [&](size_t count) { return count <= static_cast<size_t>(out_end - out); };
  // The control bytes' states as the lines taken leave them.
  uint8_t controls = state.controls_on;

  for (; done.lines < line_ends.size() && done.printed < page_lines; ++done.lines) {
    // Nothing of a line that needs more stays written: the window goes back
    // to where the line began, and the state changes only at its end.
    char* const line_out = out;
    size_t i = at;

    if (!fits(start_room)) break;
    LineInProgress line;
    out = put_line_start(margin, line_numbers, on, state, out, line.prefix_length);
    line.column = line.prefix_length;
    int16_t comment = state.comment_state;
    const uint8_t line_controls = controls;

    // The tabs that begin the line, in one step: their number decides no
    // branch. Taken only where they end before the line is full, so that
    // neither a wrap nor the line length cuts one short.
    if (std::endian::native == std::endian::little && readable - i >= 8) {
      uint64_t word;
      std::memcpy(&word, text + i, 8);
      size_t tabs = static_cast<size_t>(std::countr_zero(word ^ (kOnes * kTab))) / 8;
      if (tabs > size - i) tabs = size - i;
      int64_t blanks = lead_blanks[tabs];
      if (blanks >= 0 && line.column + blanks < line_columns && fits(blanks > 32 ? blanks : 32)) {
        constexpr uint64_t kBlanks = 0x2020202020202020u;
        for (int store = 0; store < 4; ++store) std::memcpy(out + 8 * store, &kBlanks, 8);
        if (blanks > 32) std::memset(out, ' ', static_cast<size_t>(blanks));
        out += blanks;
        advance(line.column, line.wrap_due, blanks, line_columns);
        i += tabs;
      }
    }

    Window window{out, out_end};
    const Stop stop = store_text(rules, line, comment, controls, window, text, i, size, readable,
                                 page_lines - done.printed);
    out = window.out;
    if (stop != Stop::kLineEnd || !fits(line_end_room(off))) {
      out = line_out;
      controls = line_controls;
      break;
    }

    out = put_line_end(comment, off, out);
    close_line(state, comment);
    at = i;
    line_ends[done.lines] = position_at_0 + at;
    done.printed += line.lines_used;
  }
  commit(printer, out);
  state.controls_on = controls;
  take_bytes(source, at - first);
  return done;
}

LineResult format_line(const LineLayout& layout, std::string_view source_line,
                       PrinterStream& printer) {
  LineInProgress line;
  begin_line(layout, line, printer);
  format_piece(layout, line, source_line, printer);
  return end_line(layout, line, printer);
}
