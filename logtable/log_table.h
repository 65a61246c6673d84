// The lines of a log or list file held in memory as a chain: found by key,
// replaced or added, and written back to the file.
#ifndef VESK_LOGTABLE_LOG_TABLE_H_
#define VESK_LOGTABLE_LOG_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum : int {
  LOG_OK = 0,
  LOG_NO_TABLE = 400,    // the handle is none: there is no table
  LOG_NOT_FOUND = 401,   // no line begins with the key
  LOG_FILE_ERROR = 999,  // log_save could not open or write the file
};

// Where an entry's text is kept.
enum : uint8_t {
  LOG_OPEN_SLOT = 0,  // no text: the slot after the last line
  LOG_IN_BLOCK = 1,   // in the block the table was loaded from
  LOG_CHANGED = 2,    // appended or replaced: among the table's own lines
};

// One line of the chain: where its text starts, so that a loaded log of a
// million lines costs its bytes and eight more per line. A line's length is
// not kept here: a loaded line ends at its line feed, and a changed line's
// length is stored before its bytes.
struct LogEntry {
  uint32_t offset = 0;      // low 32 bits of where the text starts in the storage |where| names
  uint16_t status = 0;      // result of the last file-system call of log_save for this entry
  uint8_t offset_high = 0;  // bits 32 to 39 of that place: storage up to 1 TiB
  uint8_t where = LOG_OPEN_SLOT;
};

struct LogChain;  // the entries, their bytes and the index of names (log_table.cc)

// The caller's handle: the current entry of a chain, or none when there is no
// table. The operations move it. A chain lives until the program ends: it is
// never torn down.
struct LogTable {
  LogEntry* entry = nullptr;
  LogChain* chain = nullptr;
};

struct LogQuery {
  std::string key;        // what a matching line begins with
  size_t key_length = 0;  // how many bytes of key are compared
  std::string line;       // search: receives the found line; update: the new line
  size_t line_size = 0;   // search: room in line; update: bytes of the new line
};

// A new table: the open slot alone.
LogTable log_new();

// A new table holding the lines of |block|, each up to and including its line
// feed (a last line may lack one). The block becomes the table's own storage,
// and the name index is sized for its lines at once.
LogTable log_from_block(std::string block);

// The text of |entry|; empty for the open slot (and for none).
std::string_view log_text(const LogTable& table, const LogEntry* entry);
bool log_has_text(const LogEntry* entry);

// First entry, last entry (the open slot), and the neighbours of |entry| in
// the chain; none where there is none.
LogEntry* log_head(const LogTable& table);
LogEntry* log_tail(const LogTable& table);
LogEntry* log_next(const LogTable& table, const LogEntry* entry);
LogEntry* log_prev(const LogTable& table, const LogEntry* entry);

// Adds a copy of the first |length| bytes of |line| as the new last line.
int log_append(LogTable& table, std::string_view line, size_t length);

// The first line, in chain order, whose first key_length bytes equal those of
// key: copied into query.line (at most line_size bytes). LOG_OK, LOG_NOT_FOUND
// or LOG_NO_TABLE.
int log_find(LogTable& table, LogQuery& query);

// Replaces the first line that begins with the key by the first line_size
// bytes of query.line, or appends that line when there is none.
int log_update(LogTable& table, LogQuery& query);

// As log_find and log_update, but a line belongs to the key only when the key
// is followed by a blank, a tab, a line end or the end of the line; the whole
// line is copied out. Found through an index, not a linear search.
int log_find_name(LogTable& table, LogQuery& query);
int log_update_name(LogTable& table, LogQuery& query);

// As log_find_name with the whole of |name| as the key, but nothing is copied:
// |text| views the found line where the table keeps it, until the table
// next changes.
int log_view_name(LogTable& table, std::string_view name, std::string_view& text);

// Writes every line byte for byte to |path|, creating the file or
// atomically replacing it.
// LOG_FILE_ERROR when the file could not be written: it then stays as it was,
// and |error_code|, when given, receives the platform's code for the reason.
int log_save(LogTable& table, const std::string& path, int* error_code = nullptr);

#endif  // VESK_LOGTABLE_LOG_TABLE_H_
