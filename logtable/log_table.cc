#include "logtable/log_table.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace {

// Entries after the first chunk are kept in chunks of this many, so that an
// entry never moves once made and a long chain costs no reallocation of what
// is already there.
constexpr size_t kChunkBits = 12;
constexpr size_t kChunkEntries = size_t{1} << kChunkBits;

// A slot of the name index that holds no entry.
constexpr uint32_t kEmptySlot = UINT32_MAX;

// The smallest index, in slots.
constexpr size_t kFirstIndexSlots = 64;

// The index holds at most three names for every four slots: a dense index
// costs little memory per line, and a probe run stays a few slots long.
size_t index_slots_for(size_t names) { return std::max(kFirstIndexSlots, names + names / 3 + 1); }

}  // namespace

// The entries of one table, the bytes of their texts and the index of their
// names. The lines a table was loaded with stay in |block| where they were
// read; a line that is appended or replaced is added to |changed|, its
// length first, so a replaced text's old bytes simply stay unused.
struct LogChain {
  std::string block;
  std::string changed;
  // The first chunk holds |first_chunk_size| entries (every loaded line and
  // the open slot after them), each later one kChunkEntries.
  std::vector<std::unique_ptr<LogEntry[]>> chunks;
  size_t first_chunk_size = kChunkEntries;
  uint32_t count = 0;  // entries, the open slot included
  // Open addressing with linear probing: each used slot holds the number of
  // an entry with a text, placed by the hash of the text's first token.
  std::vector<uint32_t> slots;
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

LogEntry& entry_at(const LogChain& chain, uint32_t number) {
  if (number < chain.first_chunk_size) return chain.chunks[0][number];
  size_t later = number - chain.first_chunk_size;
  return chain.chunks[1 + (later >> kChunkBits)][later & (kChunkEntries - 1)];
}

// The place of |entry| in the chain: found from the chunk that holds it.
uint32_t number_of(const LogChain& chain, const LogEntry* entry) {
  std::less_equal<const LogEntry*> not_after;
  for (size_t chunk = 0; chunk < chain.chunks.size(); ++chunk) {
    const LogEntry* first = chain.chunks[chunk].get();
    size_t size = chunk == 0 ? chain.first_chunk_size : kChunkEntries;
    if (not_after(first, entry) && !not_after(first + size, entry)) {
      size_t before = chunk == 0 ? 0 : chain.first_chunk_size + (chunk - 1) * kChunkEntries;
      return static_cast<uint32_t>(before + static_cast<size_t>(entry - first));
    }
  }
  return chain.count;  // not an entry of this chain
}

// Adds an entry at the end of the chain: an open slot until a text is set.
LogEntry& add_entry(LogChain& chain) {
  if (chain.chunks.empty()) {
    chain.chunks.push_back(std::make_unique<LogEntry[]>(chain.first_chunk_size));
  } else if (chain.count >= chain.first_chunk_size &&
             ((chain.count - chain.first_chunk_size) & (kChunkEntries - 1)) == 0) {
    chain.chunks.push_back(std::make_unique<LogEntry[]>(kChunkEntries));
  }
  return entry_at(chain, chain.count++);
}

uint64_t offset_of(const LogEntry& entry) {
  return uint64_t{entry.offset} | (uint64_t{entry.offset_high} << 32);
}

void set_offset(LogEntry& entry, uint64_t offset) {
  entry.offset = static_cast<uint32_t>(offset);
  entry.offset_high = static_cast<uint8_t>(offset >> 32);
}

// A changed text's length is stored before its bytes, seven bits to a byte,
// the low bits first and the top bit set on every byte but the last: a line
// of any length fits, and a short one costs one byte more.
void append_length(std::string& storage, size_t length) {
  while (length >= 0x80) {
    storage += static_cast<char>(0x80 | (length & 0x7F));
    length >>= 7;
  }
  storage += static_cast<char>(length);
}

std::string_view text_of(const LogChain& chain, const LogEntry& entry) {
  switch (entry.where) {
    case LOG_IN_BLOCK: {
      // A loaded line ends at its line feed, or at the end of the block.
      std::string_view rest = std::string_view(chain.block).substr(offset_of(entry));
      size_t feed = rest.find('\n');
      return feed == std::string_view::npos ? rest : rest.substr(0, feed + 1);
    }
    case LOG_CHANGED: {
      std::string_view rest = std::string_view(chain.changed).substr(offset_of(entry));
      size_t length = 0;
      size_t at = 0;
      for (int shift = 0;; shift += 7) {
        auto byte = static_cast<unsigned char>(rest[at++]);
        length |= size_t{byte & 0x7Fu} << shift;
        if ((byte & 0x80) == 0) break;
      }
      return rest.substr(at, length);
    }
    default:
      return std::string_view();
  }
}

// The first |most| bytes of |entry|'s text, or all of it when shorter: a
// loaded line's line feed is then looked for only that far.
std::string_view text_start(const LogChain& chain, const LogEntry& entry, size_t most) {
  if (entry.where != LOG_IN_BLOCK) return text_of(chain, entry).substr(0, most);
  std::string_view start = std::string_view(chain.block).substr(offset_of(entry), most);
  size_t feed = start.find('\n');
  return feed == std::string_view::npos ? start : start.substr(0, feed + 1);
}

// The bytes that end a file name in a log line: one test of a bit for each
// byte, as every byte of every name passes it.
constexpr uint64_t kNameEnds =
    uint64_t{1} << ' ' | uint64_t{1} << '\t' | uint64_t{1} << '\r' | uint64_t{1} << '\n';
bool ends_name(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte <= ' ' && ((kNameEnds >> byte) & 1) != 0;
}

// A line's bytes up to its first blank, tab or line end: the key it is indexed by.
std::string_view first_token(std::string_view text) {
  size_t end = 0;
  while (end < text.size() && !ends_name(text[end])) ++end;
  return text.substr(0, end);
}

// Eight bytes of |bytes| as one number.
uint64_t word_at(const char* bytes) {
  uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// The token's bytes are mixed eight at a time, as every name looked up or
// loaded is hashed: the last eight bytes of a longer token are taken whole,
// overlapping the word before them, and a short token byte by byte.
uint64_t token_hash(std::string_view token) {
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  uint64_t hash = token.size();
  auto mix = [&hash](uint64_t word) {
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 32;
  };
  if (token.size() >= sizeof(uint64_t)) {
    for (size_t at = 0; at + sizeof(uint64_t) < token.size(); at += sizeof(uint64_t)) {
      mix(word_at(token.data() + at));
    }
    mix(word_at(token.data() + token.size() - sizeof(uint64_t)));
  } else {
    uint64_t word = 0;
    for (char c : token) word = word << 8 | static_cast<unsigned char>(c);
    mix(word);
  }
  hash ^= hash >> 29;
  hash *= 0xBF58476D1CE4E5B9ull;
  return hash ^ (hash >> 32);
}

// The slot a hash belongs to: its mixed top 32 bits scaled to the index's
// size, which need not be a power of two.
size_t home_slot(const LogChain& chain, uint64_t hash) {
  uint64_t mixed = (hash * 0x9E3779B97F4A7C15ull) >> 32;
  return static_cast<size_t>((mixed * chain.slots.size()) >> 32);
}

size_t next_slot(const LogChain& chain, size_t slot) {
  return slot + 1 == chain.slots.size() ? 0 : slot + 1;
}

size_t home_of_entry(const LogChain& chain, uint32_t number) {
  return home_slot(chain, token_hash(first_token(text_of(chain, entry_at(chain, number)))));
}

// Whether entry |number| has |token| as its first token.
bool has_token(const LogChain& chain, uint32_t number, std::string_view token) {
  return first_token(text_of(chain, entry_at(chain, number))) == token;
}

// Places |number| in its probe run ahead of every later line of the same
// name, so that a search may stop at the first match: the entries from there
// to the end of the run move one slot on, which keeps each reachable from its
// home slot. Loaded and appended lines come last in the chain and simply end
// the run, without a name being compared. |token| is the entry's first token.
void place_in_index(LogChain& chain, uint32_t number, std::string_view token) {
  size_t slot = home_slot(chain, token_hash(token));
  while (chain.slots[slot] != kEmptySlot &&
         (chain.slots[slot] < number || !has_token(chain, chain.slots[slot], token))) {
    slot = next_slot(chain, slot);
  }
  for (uint32_t carried = number; carried != kEmptySlot; slot = next_slot(chain, slot)) {
    std::swap(carried, chain.slots[slot]);
  }
}

// Makes the index |size| slots and places every entry with a text again.
void rebuild_index(LogChain& chain, size_t size) {
  chain.slots.assign(size, kEmptySlot);
  for (uint32_t number = 0; number < chain.count; ++number) {
    const LogEntry& entry = entry_at(chain, number);
    if (entry.where != LOG_OPEN_SLOT)
      place_in_index(chain, number, first_token(text_of(chain, entry)));
  }
}

void index_add(LogChain& chain, uint32_t number) {
  ++chain.indexed;  // counted before a rebuild, which places this entry too
  if (index_slots_for(chain.indexed) > chain.slots.size()) {
    rebuild_index(chain, std::max(index_slots_for(chain.indexed), 2 * chain.slots.size()));
    return;
  }
  place_in_index(chain, number, first_token(text_of(chain, entry_at(chain, number))));
}

// Takes |number| out of the index, shifting later entries of its probe run
// back so that every entry stays reachable from its home slot.
void index_remove(LogChain& chain, uint32_t number) {
  size_t slot = home_of_entry(chain, number);
  while (chain.slots[slot] != number) {
    if (chain.slots[slot] == kEmptySlot) return;
    slot = next_slot(chain, slot);
  }
  --chain.indexed;
  size_t hole = slot;
  for (size_t next = next_slot(chain, hole); chain.slots[next] != kEmptySlot;
       next = next_slot(chain, next)) {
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
void set_text(LogChain& chain, uint32_t number, std::string_view text) {
  LogEntry& entry = entry_at(chain, number);
  bool had_text = entry.where != LOG_OPEN_SLOT;
  bool same_name = had_text && first_token(text_of(chain, entry)) == first_token(text);
  if (had_text && !same_name) index_remove(chain, number);
  entry.where = LOG_CHANGED;
  set_offset(entry, chain.changed.size());
  append_length(chain.changed, text.size());
  chain.changed.append(text);
  if (!same_name) index_add(chain, number);
}

// The compared part of the key; a key_length beyond the key matches no line.
bool compared_key(const LogQuery& query, std::string_view& key) {
  if (query.key_length > query.key.size()) return false;
  key = std::string_view(query.key).substr(0, query.key_length);
  return true;
}

// No entry: what the searches give when no line matches.
constexpr uint32_t kNoEntry = UINT32_MAX;

// The first line, in chain order, whose first key_length bytes are the key's.
uint32_t find_prefix(const LogChain& chain, const LogQuery& query) {
  std::string_view key;
  if (!compared_key(query, key)) return kNoEntry;
  for (uint32_t number = 0; number < chain.count; ++number) {
    const LogEntry& entry = entry_at(chain, number);
    if (entry.where != LOG_OPEN_SLOT && text_start(chain, entry, key.size()).starts_with(key)) {
      return number;
    }
  }
  return kNoEntry;
}

// Whether |entry|'s text begins with |key| followed by a blank, a tab, a line
// end or the end of the text. A loaded line is compared where it lies, without
// its line feed being looked for first: its text ends at its first line feed,
// so a key with a line feed before its last byte matches none.
bool begins_with_name(const LogChain& chain, const LogEntry& entry, std::string_view key,
                      bool key_in_one_line) {
  if (entry.where != LOG_IN_BLOCK) {
    std::string_view text = text_start(chain, entry, key.size() + 1);
    return text.starts_with(key) && (text.size() == key.size() || ends_name(text[key.size()]));
  }
  const uint64_t offset = offset_of(entry);
  const size_t room = chain.block.size() - offset;
  const char* text = chain.block.data() + offset;
  if (room < key.size() || std::string_view(text, key.size()) != key || !key_in_one_line) {
    return false;
  }
  // A key that ends with the line feed ends where the line does.
  return room == key.size() || key.ends_with('\n') || ends_name(text[key.size()]);
}

// The first line, in chain order, that begins with |key| followed by a
// blank, a tab, a line end or the end of the text. Such a line's first token
// is the key's first token, so only the lines indexed under its hash are tried,
// and the first that matches is the first in the chain (place_in_index keeps
// the lines of one name in chain order along their probe run).
uint32_t find_whole_name(const LogChain& chain, std::string_view key) {
  if (chain.slots.empty()) return kNoEntry;
  const std::string_view token = first_token(key);
  // A line feed ends the token: a key that is all token holds none.
  const size_t feed =
      token.size() == key.size() ? std::string_view::npos : key.find('\n', token.size());
  const bool key_in_one_line = feed == std::string_view::npos || feed + 1 == key.size();
  for (size_t slot = home_slot(chain, token_hash(token)); chain.slots[slot] != kEmptySlot;
       slot = next_slot(chain, slot)) {
    uint32_t number = chain.slots[slot];
    if (begins_with_name(chain, entry_at(chain, number), key, key_in_one_line)) return number;
  }
  return kNoEntry;
}

uint32_t find_whole_name(const LogChain& chain, const LogQuery& query) {
  std::string_view key;
  return compared_key(query, key) ? find_whole_name(chain, key) : kNoEntry;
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
  // Counted line by line, as the lines are then made: the search for a line
  // feed takes long strides where a count of every byte would not.
  size_t lines = 0;
  for (size_t at = 0; at < text.size(); ++lines) {
    size_t feed = text.find('\n', at);
    at = feed == std::string_view::npos ? text.size() : feed + 1;
  }
  // One chunk holds every line and the open slot, and the index is made at
  // its size once: a large log costs no growing.
  chain.first_chunk_size = std::max(lines + 1, kChunkEntries);
  chain.slots.assign(index_slots_for(lines), kEmptySlot);
  size_t at = 0;
  while (at < text.size()) {
    size_t feed = text.find('\n', at);
    size_t end = feed == std::string_view::npos ? text.size() : feed + 1;
    uint32_t number = chain.count;
    LogEntry& entry = add_entry(chain);
    entry.where = LOG_IN_BLOCK;
    set_offset(entry, at);
    ++chain.indexed;
    place_in_index(chain, number, first_token(text.substr(at, end - at)));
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
  if (!has_table(table) || entry == nullptr) return nullptr;
  uint32_t number = number_of(*table.chain, entry);
  if (number + 1 >= table.chain->count) return nullptr;
  return &entry_at(*table.chain, number + 1);
}

LogEntry* log_prev(const LogTable& table, const LogEntry* entry) {
  if (!has_table(table) || entry == nullptr) return nullptr;
  uint32_t number = number_of(*table.chain, entry);
  if (number == 0 || number >= table.chain->count) return nullptr;
  return &entry_at(*table.chain, number - 1);
}

int log_append(LogTable& table, std::string_view line, size_t length) {
  if (!has_table(table)) return LOG_NO_TABLE;
  LogChain& chain = *table.chain;
  set_text(chain, chain.count - 1, line.substr(0, length));
  table.entry = &add_entry(chain);
  return LOG_OK;
}

int log_find(LogTable& table, LogQuery& query) {
  if (!has_table(table)) return LOG_NO_TABLE;
  uint32_t found = find_prefix(*table.chain, query);
  if (found == kNoEntry) return LOG_NOT_FOUND;
  LogEntry& entry = entry_at(*table.chain, found);
  copy_out_cut(*table.chain, entry, query);
  table.entry = &entry;
  return LOG_OK;
}

int log_update(LogTable& table, LogQuery& query) {
  if (!has_table(table)) return LOG_NO_TABLE;
  std::string text = new_text(query);
  uint32_t found = find_prefix(*table.chain, query);
  if (found == kNoEntry) return log_append(table, text, text.size());
  copy_out_cut(*table.chain, entry_at(*table.chain, found), query);
  set_text(*table.chain, found, text);
  table.entry = &entry_at(*table.chain, found);
  return LOG_OK;
}

int log_find_name(LogTable& table, LogQuery& query) {
  if (!has_table(table)) return LOG_NO_TABLE;
  std::string_view key;
  if (!compared_key(query, key)) return LOG_NOT_FOUND;
  std::string_view text;
  int result = log_view_name(table, key, text);
  if (result == LOG_OK) query.line.assign(text);
  return result;
}

int log_view_name(LogTable& table, std::string_view name, std::string_view& text) {
  if (!has_table(table)) return LOG_NO_TABLE;
  uint32_t found = find_whole_name(*table.chain, name);
  if (found == kNoEntry) return LOG_NOT_FOUND;
  LogEntry& entry = entry_at(*table.chain, found);
  text = text_of(*table.chain, entry);
  table.entry = &entry;
  return LOG_OK;
}

int log_update_name(LogTable& table, LogQuery& query) {
  if (!has_table(table)) return LOG_NO_TABLE;
  std::string text = new_text(query);
  uint32_t found = find_whole_name(*table.chain, query);
  if (found == kNoEntry) return log_append(table, text, text.size());
  query.line.assign(text_of(*table.chain, entry_at(*table.chain, found)));
  set_text(*table.chain, found, text);
  table.entry = &entry_at(*table.chain, found);
  return LOG_OK;
}

int log_save(LogTable& table, const std::string& path, int* error_code) {
  int ignored = 0;
  int& error = error_code != nullptr ? *error_code : ignored;
  error = 0;
  if (!has_table(table)) return LOG_NO_TABLE;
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
