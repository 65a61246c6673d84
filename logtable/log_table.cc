#include "logtable/log_table.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace {

// Entries are kept in chunks of this many, so that an entry never moves once
// made and a long chain costs no reallocation of what is already there.
constexpr size_t kChunkBits = 12;
constexpr size_t kChunkEntries = size_t{1} << kChunkBits;

// A slot of the name index that holds no entry.
constexpr uint32_t kEmptySlot = UINT32_MAX;

// The smallest index, in slots (a power of two).
constexpr size_t kFirstIndexBits = 6;

}  // namespace

// The entries of one table, the bytes of their texts and the index of their
// names. The lines a table was loaded with stay in |block| where they were
// read; a line that is appended or replaced is added to |changed|, so a
// replaced text's old bytes simply stay unused.
struct LogChain {
  std::string block;
  std::string changed;
  std::vector<std::unique_ptr<LogEntry[]>> chunks;
  uint32_t count = 0;  // entries, the open slot included
  // Open addressing with linear probing: each used slot holds the number of
  // an entry with a text, placed by the hash of the text's first token. Never
  // more than half full.
  std::vector<uint32_t> slots;
  size_t slot_bits = 0;
  size_t indexed = 0;
};

namespace {

// log_save hands the file to the platform in pieces of about this size, so a
// long table costs a few writes instead of one per line.
constexpr size_t kSaveChunkSize = 64 * 1024;

bool has_table(const LogTable& table) { return table.entry != nullptr && table.chain != nullptr; }

// Every chain made lives until the program ends: tearing down a table of a
// million lines would cost more than all its look-ups. Held here so that the
// memory stays reachable.
std::vector<std::unique_ptr<LogChain>>& all_chains() {
  static auto* chains = new std::vector<std::unique_ptr<LogChain>>();
  return *chains;
}

LogChain* new_chain() {
  all_chains().push_back(std::make_unique<LogChain>());
  return all_chains().back().get();
}

LogEntry& entry_at(LogChain& chain, uint32_t number) {
  return chain.chunks[number >> kChunkBits][number & (kChunkEntries - 1)];
}

// Adds an entry at the end of the chain: an open slot until a text is set.
LogEntry& add_entry(LogChain& chain) {
  if ((chain.count & (kChunkEntries - 1)) == 0) {
    chain.chunks.push_back(std::make_unique<LogEntry[]>(kChunkEntries));
  }
  LogEntry& entry = entry_at(chain, chain.count);
  entry.number = chain.count++;
  return entry;
}

std::string_view text_of(const LogChain& chain, const LogEntry& entry) {
  switch (entry.where) {
    case LOG_IN_BLOCK:
      return std::string_view(chain.block).substr(entry.offset, entry.length);
    case LOG_CHANGED:
      return std::string_view(chain.changed).substr(entry.offset, entry.length);
    default:
      return std::string_view();
  }
}

// The bytes that end a file name in a log line.
bool ends_name(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A line's bytes up to its first blank, tab or line end: the key it is indexed by.
std::string_view first_token(std::string_view text) {
  size_t end = 0;
  while (end < text.size() && !ends_name(text[end])) ++end;
  return text.substr(0, end);
}

uint64_t token_hash(std::string_view token) {
  uint64_t hash = 14695981039346656037ull;
  for (char c : token) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

size_t home_slot(const LogChain& chain, uint64_t hash) {
  return static_cast<size_t>((hash * 0x9E3779B97F4A7C15ull) >> (64 - chain.slot_bits));
}

size_t home_of_entry(const LogChain& chain, uint32_t number) {
  const LogEntry& entry = entry_at(const_cast<LogChain&>(chain), number);
  return home_slot(chain, token_hash(first_token(text_of(chain, entry))));
}

void place_in_index(LogChain& chain, uint32_t number) {
  size_t mask = chain.slots.size() - 1;
  size_t slot = home_of_entry(chain, number);
  while (chain.slots[slot] != kEmptySlot) slot = (slot + 1) & mask;
  chain.slots[slot] = number;
}

// Makes the index 2^|bits| slots and places every entry with a text again.
void rebuild_index(LogChain& chain, size_t bits) {
  chain.slot_bits = bits;
  chain.slots.assign(size_t{1} << bits, kEmptySlot);
  for (uint32_t number = 0; number < chain.count; ++number) {
    if (entry_at(chain, number).where != LOG_OPEN_SLOT) place_in_index(chain, number);
  }
}

void index_add(LogChain& chain, uint32_t number) {
  if (2 * (chain.indexed + 1) > chain.slots.size()) {
    size_t bits = chain.slot_bits < kFirstIndexBits ? kFirstIndexBits : chain.slot_bits + 1;
    ++chain.indexed;  // counted before the rebuild, which places this entry too
    rebuild_index(chain, bits);
    return;
  }
  ++chain.indexed;
  place_in_index(chain, number);
}

// Takes |number| out of the index, shifting later entries of its probe run
// back so that every entry stays reachable from its home slot.
void index_remove(LogChain& chain, uint32_t number) {
  size_t mask = chain.slots.size() - 1;
  size_t slot = home_of_entry(chain, number);
  while (chain.slots[slot] != number) {
    if (chain.slots[slot] == kEmptySlot) return;
    slot = (slot + 1) & mask;
  }
  --chain.indexed;
  size_t hole = slot;
  for (size_t next = (hole + 1) & mask; chain.slots[next] != kEmptySlot; next = (next + 1) & mask) {
    size_t home = home_of_entry(chain, chain.slots[next]);
    // The entry may move back into the hole when its home is not in the
    // cyclic range just after the hole up to where it stands.
    bool home_after_hole =
        hole <= next ? (home > hole && home <= next) : (home > hole || home <= next);
    if (!home_after_hole) {
      chain.slots[hole] = chain.slots[next];
      hole = next;
    }
  }
  chain.slots[hole] = kEmptySlot;
}

// Every text is set here, so that the name index always follows the texts.
void set_text(LogChain& chain, LogEntry& entry, std::string_view text) {
  bool had_text = entry.where != LOG_OPEN_SLOT;
  bool same_name = had_text && first_token(text_of(chain, entry)) == first_token(text);
  if (had_text && !same_name) index_remove(chain, entry.number);
  entry.where = LOG_CHANGED;
  entry.offset = chain.changed.size();
  entry.length = static_cast<uint32_t>(text.size());
  chain.changed.append(text);
  if (!same_name) index_add(chain, entry.number);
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
  for (uint32_t number = 0; number < chain.count; ++number) {
    LogEntry& entry = entry_at(chain, number);
    if (entry.where != LOG_OPEN_SLOT && text_of(chain, entry).starts_with(key)) return &entry;
  }
  return nullptr;
}

// The first line, in chain order, that begins with the key followed by a
// blank, a tab, a line end or the end of the text. Such a line's first token
// is the key's first token, so only the lines indexed under its hash are tried.
LogEntry* find_whole_name(LogChain& chain, const LogQuery& query) {
  std::string_view key;
  if (!compared_key(query, key) || chain.slots.empty()) return nullptr;
  std::string_view token = first_token(key);
  size_t mask = chain.slots.size() - 1;
  LogEntry* best = nullptr;
  for (size_t slot = home_slot(chain, token_hash(token)); chain.slots[slot] != kEmptySlot;
       slot = (slot + 1) & mask) {
    LogEntry& entry = entry_at(chain, chain.slots[slot]);
    if (best != nullptr && entry.number > best->number) continue;
    std::string_view text = text_of(chain, entry);
    if (text.starts_with(key) && (text.size() == key.size() || ends_name(text[key.size()]))) {
      best = &entry;
    }
  }
  return best;
}

// The search copies out no more than the room the caller gave.
void copy_out_cut(const LogChain& chain, const LogEntry& entry, LogQuery& query) {
  std::string_view text = text_of(chain, entry);
  query.line.assign(text.substr(0, std::min(text.size(), query.line_size)));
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
  table.chain = new_chain();
  table.entry = &add_entry(*table.chain);
  return table;
}

LogTable log_from_block(std::string block) {
  LogTable table;
  table.chain = new_chain();
  LogChain& chain = *table.chain;
  chain.block = std::move(block);
  std::string_view text(chain.block);
  size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  if (!text.empty() && text.back() != '\n') ++lines;
  size_t bits = kFirstIndexBits;
  while ((size_t{1} << bits) < 2 * lines) ++bits;
  chain.slot_bits = bits;
  chain.slots.assign(size_t{1} << bits, kEmptySlot);
  chain.chunks.reserve(lines / kChunkEntries + 1);
  size_t at = 0;
  while (at < text.size()) {
    size_t feed = text.find('\n', at);
    size_t end = feed == std::string_view::npos ? text.size() : feed + 1;
    LogEntry& entry = add_entry(chain);
    entry.where = LOG_IN_BLOCK;
    entry.offset = at;
    entry.length = static_cast<uint32_t>(end - at);
    ++chain.indexed;
    place_in_index(chain, entry.number);
    at = end;
  }
  table.entry = &add_entry(chain);
  return table;
}

std::string_view log_text(const LogTable& table, const LogEntry* entry) {
  if (table.chain == nullptr || entry == nullptr) return std::string_view();
  return text_of(*table.chain, *entry);
}

bool log_has_text(const LogEntry* entry) {
  return entry != nullptr && entry->where != LOG_OPEN_SLOT;
}

LogEntry* log_head(const LogTable& table) {
  if (!has_table(table)) return nullptr;
  return &entry_at(*table.chain, 0);
}

LogEntry* log_tail(const LogTable& table) {
  if (!has_table(table)) return nullptr;
  return &entry_at(*table.chain, table.chain->count - 1);
}

LogEntry* log_next(const LogTable& table, const LogEntry* entry) {
  if (!has_table(table) || entry == nullptr || entry->number + 1 >= table.chain->count) {
    return nullptr;
  }
  return &entry_at(*table.chain, entry->number + 1);
}

LogEntry* log_prev(const LogTable& table, const LogEntry* entry) {
  if (!has_table(table) || entry == nullptr || entry->number == 0) return nullptr;
  return &entry_at(*table.chain, entry->number - 1);
}

int log_append(LogTable& table, std::string_view line, size_t length) {
  if (!has_table(table)) return LOG_NO_TABLE;
  LogChain& chain = *table.chain;
  LogEntry& filled = entry_at(chain, chain.count - 1);
  set_text(chain, filled, line.substr(0, length));
  table.entry = &add_entry(chain);
  return LOG_OK;
}

int log_find(LogTable& table, LogQuery& query) {
  if (!has_table(table)) return LOG_NO_TABLE;
  LogEntry* found = find_prefix(*table.chain, query);
  if (found == nullptr) return LOG_NOT_FOUND;
  copy_out_cut(*table.chain, *found, query);
  table.entry = found;
  return LOG_OK;
}

int log_update(LogTable& table, LogQuery& query) {
  if (!has_table(table)) return LOG_NO_TABLE;
  std::string text = new_text(query);
  LogEntry* found = find_prefix(*table.chain, query);
  if (found == nullptr) return log_append(table, text, text.size());
  copy_out_cut(*table.chain, *found, query);
  set_text(*table.chain, *found, text);
  table.entry = found;
  return LOG_OK;
}

int log_find_name(LogTable& table, LogQuery& query) {
  if (!has_table(table)) return LOG_NO_TABLE;
  LogEntry* found = find_whole_name(*table.chain, query);
  if (found == nullptr) return LOG_NOT_FOUND;
  query.line.assign(text_of(*table.chain, *found));
  table.entry = found;
  return LOG_OK;
}

int log_update_name(LogTable& table, LogQuery& query) {
  if (!has_table(table)) return LOG_NO_TABLE;
  std::string text = new_text(query);
  LogEntry* found = find_whole_name(*table.chain, query);
  if (found == nullptr) return log_append(table, text, text.size());
  query.line.assign(text_of(*table.chain, *found));
  set_text(*table.chain, *found, text);
  table.entry = found;
  return LOG_OK;
}

int log_save(LogTable& table, const std::string& path, int mode, int* error_code) {
  int ignored = 0;
  int& error = error_code != nullptr ? *error_code : ignored;
  error = 0;
  if (!has_table(table)) return LOG_NO_TABLE;
  if (mode != SAVE_REPLACE) return LOG_FILE_ERROR;
  LogChain& chain = *table.chain;
  ReplaceFile file;
  int code = replace_begin(path, file);
  entry_at(chain, 0).status = status_of(code);
  error = code;
  if (code != 0) return LOG_FILE_ERROR;

  // Whole texts are gathered into chunks; every entry a chunk carries gets the
  // result of that chunk's write.
  const uint32_t lines = chain.count - 1;  // the open slot writes nothing
  std::string chunk;
  chunk.reserve(kSaveChunkSize);
  uint32_t chunk_first = 0;
  for (uint32_t i = 0; i < lines; ++i) {
    chunk += text_of(chain, entry_at(chain, i));
    if (chunk.size() < kSaveChunkSize && i + 1 < lines) continue;
    code = replace_write(file, chunk);
    for (uint32_t carried = chunk_first; carried <= i; ++carried) {
      entry_at(chain, carried).status = status_of(code);
    }
    if (code != 0) {
      error = code;
      replace_abandon(file);
      return LOG_FILE_ERROR;
    }
    chunk.clear();
    chunk_first = i + 1;
  }
  code = replace_commit(file);
  if (code != 0) {
    error = code;
    replace_abandon(file);  // whatever the commit left behind goes; the old file stays
    return LOG_FILE_ERROR;
  }
  return LOG_OK;
}
