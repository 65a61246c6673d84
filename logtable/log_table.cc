#include "logtable/log_table.h"

#include <algorithm>
#include <deque>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/platform.h"

// The entries of one table and the index of their names. A deque keeps every
// entry at its address while the chain grows, and frees the entries one by one,
// so a long chain never unwinds recursively.
struct LogChain {
  std::deque<LogEntry> entries;  // in chain order; the last one is the open slot
  // First token of a line -> the entries whose text begins with it, in chain
  // order, so that a whole-name lookup costs one hash probe.
  std::unordered_map<std::string, std::vector<LogEntry*>> names;
};

namespace {

// log_save hands the file to the platform in pieces of about this size, so a
// long table costs a few writes instead of one per line.
constexpr size_t kSaveChunkSize = 64 * 1024;

bool has_table(const LogTable& table) { return table.entry != nullptr && table.chain != nullptr; }

// The bytes that end a file name in a log line.
bool ends_name(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A line's bytes up to its first blank, tab or line end: the key it is indexed by.
std::string_view first_token(std::string_view text) {
  size_t end = 0;
  while (end < text.size() && !ends_name(text[end])) ++end;
  return text.substr(0, end);
}

bool before_in_chain(const LogEntry* left, const LogEntry* right) {
  return left->order < right->order;
}

void index_add(LogChain& chain, LogEntry* entry) {
  std::vector<LogEntry*>& bucket = chain.names[std::string(first_token(*entry->text))];
  // Appended lines come last, so this is nearly always a push at the end.
  bucket.insert(std::upper_bound(bucket.begin(), bucket.end(), entry, before_in_chain), entry);
}

void index_remove(LogChain& chain, LogEntry* entry) {
  auto found = chain.names.find(std::string(first_token(*entry->text)));
  if (found == chain.names.end()) return;
  std::vector<LogEntry*>& bucket = found->second;
  auto place = std::lower_bound(bucket.begin(), bucket.end(), entry, before_in_chain);
  if (place != bucket.end() && *place == entry) bucket.erase(place);
  if (bucket.empty()) chain.names.erase(found);
}

// Every text is set here, so that the name index always follows the texts.
void set_text(LogChain& chain, LogEntry& entry, std::string text) {
  if (entry.text != nullptr && first_token(*entry.text) == first_token(text)) {
    *entry.text = std::move(text);
    return;
  }
  if (entry.text != nullptr) index_remove(chain, &entry);
  entry.text = std::make_unique<std::string>(std::move(text));
  index_add(chain, &entry);
}

// The compared part of the key; a key_length beyond the key matches no line.
bool compared_key(const LogQuery& query, std::string_view& key) {
  if (query.key_length > query.key.size()) return false;
  key = std::string_view(query.key).substr(0, query.key_length);
  return true;
}

// The first line, in chain order, whose first key_length bytes are the key's.
LogEntry* find_prefix(LogChain& chain, const LogQuery& query) {
  std::string_view key;
  if (!compared_key(query, key)) return nullptr;
  for (LogEntry& entry : chain.entries) {
    if (entry.text != nullptr && std::string_view(*entry.text).starts_with(key)) return &entry;
  }
  return nullptr;
}

// The first line, in chain order, that begins with the key followed by a
// blank, a tab, a line end or the end of the text. Such a line's first token
// is the key's first token, so only the lines indexed under it are tried; for
// a key without blanks the first of them is the answer.
LogEntry* find_whole_name(LogChain& chain, const LogQuery& query) {
  std::string_view key;
  if (!compared_key(query, key)) return nullptr;
  auto found = chain.names.find(std::string(first_token(key)));
  if (found == chain.names.end()) return nullptr;
  for (LogEntry* entry : found->second) {
    std::string_view text = *entry->text;
    if (text.starts_with(key) && (text.size() == key.size() || ends_name(text[key.size()]))) {
      return entry;
    }
  }
  return nullptr;
}

// The search copies out no more than the room the caller gave.
void copy_out_cut(const LogEntry& entry, LogQuery& query) {
  const std::string& text = *entry.text;
  query.line = text.substr(0, std::min(text.size(), query.line_size));
}

// The new line of an update: line_size bytes of query.line, ending early at a
// zero byte as a terminated text would.
std::string new_text(const LogQuery& query) {
  std::string_view line = std::string_view(query.line).substr(0, query.line_size);
  return std::string(line.substr(0, line.find('\0')));
}

// Keeps a nonzero platform code nonzero in the 16-bit status.
uint16_t status_of(int code) {
  if (code >= 0 && code <= 0xFFFF) return static_cast<uint16_t>(code);
  return 0xFFFF;
}

}  // namespace

LogTable log_new() {
  LogTable table;
  table.chain = std::make_shared<LogChain>();
  table.entry = &table.chain->entries.emplace_back();
  return table;
}

// Only the links are known here, so both walk the chain.
LogEntry* log_head(LogEntry* entry) {
  if (entry == nullptr) return nullptr;
  while (entry->prev != nullptr) entry = entry->prev;
  return entry;
}

LogEntry* log_tail(LogEntry* entry) {
  if (entry == nullptr) return nullptr;
  while (entry->next != nullptr) entry = entry->next;
  return entry;
}

int log_append(LogTable& table, std::string_view line, size_t length) {
  if (!has_table(table)) return LOG_NO_TABLE;
  LogChain& chain = *table.chain;
  LogEntry& filled = chain.entries.back();
  set_text(chain, filled, std::string(line.substr(0, length)));
  LogEntry& open = chain.entries.emplace_back();
  open.order = chain.entries.size() - 1;
  open.prev = &filled;
  filled.next = &open;
  table.entry = &open;
  return LOG_OK;
}

int log_find(LogTable& table, LogQuery& query) {
  if (!has_table(table)) return LOG_NO_TABLE;
  LogEntry* found = find_prefix(*table.chain, query);
  if (found == nullptr) return LOG_NOT_FOUND;
  copy_out_cut(*found, query);
  table.entry = found;
  return LOG_OK;
}

int log_update(LogTable& table, LogQuery& query) {
  if (!has_table(table)) return LOG_NO_TABLE;
  std::string text = new_text(query);
  LogEntry* found = find_prefix(*table.chain, query);
  if (found == nullptr) return log_append(table, text, text.size());
  copy_out_cut(*found, query);
  set_text(*table.chain, *found, std::move(text));
  table.entry = found;
  return LOG_OK;
}

int log_find_name(LogTable& table, LogQuery& query) {
  if (!has_table(table)) return LOG_NO_TABLE;
  LogEntry* found = find_whole_name(*table.chain, query);
  if (found == nullptr) return LOG_NOT_FOUND;
  query.line = *found->text;
  table.entry = found;
  return LOG_OK;
}

int log_update_name(LogTable& table, LogQuery& query) {
  if (!has_table(table)) return LOG_NO_TABLE;
  std::string text = new_text(query);
  LogEntry* found = find_whole_name(*table.chain, query);
  if (found == nullptr) return log_append(table, text, text.size());
  query.line = *found->text;
  set_text(*table.chain, *found, std::move(text));
  table.entry = found;
  return LOG_OK;
}

int log_save(LogTable& table, const std::string& path, int mode) {
  if (!has_table(table)) return LOG_NO_TABLE;
  if (mode != SAVE_REPLACE) return LOG_FILE_ERROR;
  std::deque<LogEntry>& entries = table.chain->entries;
  ReplaceFile file;
  int code = replace_begin(path, file);
  entries.front().status = status_of(code);
  if (code != 0) return LOG_FILE_ERROR;

  // Whole texts are gathered into chunks; every entry a chunk carries gets the
  // result of that chunk's write.
  const size_t lines = entries.size() - 1;  // the open slot writes nothing
  std::string chunk;
  chunk.reserve(kSaveChunkSize);
  size_t chunk_first = 0;
  for (size_t i = 0; i < lines; ++i) {
    chunk += *entries[i].text;
    if (chunk.size() < kSaveChunkSize && i + 1 < lines) continue;
    code = replace_write(file, chunk);
    for (size_t carried = chunk_first; carried <= i; ++carried) {
      entries[carried].status = status_of(code);
    }
    if (code != 0) {
      replace_abandon(file);
      return LOG_FILE_ERROR;
    }
    chunk.clear();
    chunk_first = i + 1;
  }
  if (replace_commit(file) != 0) {
    replace_abandon(file);  // whatever the commit left behind goes; the old file stays
    return LOG_FILE_ERROR;
  }
  return LOG_OK;
}
