// Case-blind names, the PATH, the directory search and the file times on POSIX.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "base/dos_time.h"
#include "base/wildcard.h"
#include "platform/platform.h"

namespace {

// True when a name (file, directory, or even a dangling link) stands at |path|.
bool name_exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// Only a name with an ASCII letter can have a case variant.
bool has_letter(std::string_view name) {
  for (char c : name) {
    if (lower_ascii(c) != c || (c >= 'a' && c <= 'z')) return true;
  }
  return false;
}

// The entries of one directory, read once per run when it is searched (a
// wildcard, a list run's names) or looked in case-blind a second time: every
// later search and look-up in it use them. A first look-up only scans the
// directory for its one name. Read again only when the directory's
// modification time has changed.
struct DirectoryIndex {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t modified_seconds = 0;
  int64_t modified_nanoseconds = 0;
  std::vector<std::string> names;  // as readdir gives them
  // Case-folded name -> the places in |names| of its variants; made at the
  // first case-blind lookup, not for a search that looks at every name.
  std::unordered_map<std::string, std::vector<size_t>> folded;
  bool folded_made = false;
  int lookups = 0;
  bool read = false;     // |names| holds the entries; false: scanned once for one name
  bool settled = false;  // modified long enough before it was read to be kept
};

std::vector<DirectoryIndex>& directory_indexes() {
  static auto* indexes = new std::vector<DirectoryIndex>();
  return *indexes;
}

// The record of the directory that |info| describes; null when it has none.
DirectoryIndex* index_record(const struct stat& info) {
  for (DirectoryIndex& known : directory_indexes()) {
    if (known.device == static_cast<uint64_t>(info.st_dev) &&
        known.inode == static_cast<uint64_t>(info.st_ino)) {
      return &known;
    }
  }
  return nullptr;
}

// The index of the directory that |info| describes when it was read and the
// directory has not changed since; otherwise null.
DirectoryIndex* kept_index(const struct stat& info) {
  DirectoryIndex* index = index_record(info);
  bool unchanged = index != nullptr && index->read && index->settled &&
                   index->modified_seconds == static_cast<int64_t>(info.st_mtim.tv_sec) &&
                   index->modified_nanoseconds == static_cast<int64_t>(info.st_mtim.tv_nsec);
  return unchanged ? index : nullptr;
}

// Reads the directory at |path|, whose status is |info|, into its index; null
// when it cannot be read.
DirectoryIndex* read_index(const char* path, const struct stat& info) {
  DIR* dir = opendir(path);
  if (dir == nullptr) return nullptr;
  DirectoryIndex* index = index_record(info);
  if (index == nullptr) index = &directory_indexes().emplace_back();
  *index = DirectoryIndex{};
  index->device = static_cast<uint64_t>(info.st_dev);
  index->inode = static_cast<uint64_t>(info.st_ino);
  index->modified_seconds = static_cast<int64_t>(info.st_mtim.tv_sec);
  index->modified_nanoseconds = static_cast<int64_t>(info.st_mtim.tv_nsec);
  while (const dirent* entry = readdir(dir)) index->names.emplace_back(entry->d_name);
  closedir(dir);
  index->read = true;
  // A change within the clock tick of the last one may leave the time as it
  // was; a directory changed this recently is read again at the next use.
  index->settled =
      static_cast<int64_t>(info.st_mtim.tv_sec) + 2 < static_cast<int64_t>(std::time(nullptr));
  return index;
}

// The index of |directory| (empty: the current directory), or null when it
// cannot be read.
DirectoryIndex* directory_index(const std::string& directory) {
  const char* path = directory.empty() ? "." : directory.c_str();
  struct stat info;
  if (stat(path, &info) != 0 || !S_ISDIR(info.st_mode)) return nullptr;
  if (DirectoryIndex* kept = kept_index(info)) return kept;
  return read_index(path, info);
}

// The places in |index| of the names that equal |name| ignoring ASCII case,
// into |variants|. The first look-up in a directory compares every name; a
// second one makes the case-folded map that answers the rest at once.
void case_variants(DirectoryIndex& index, std::string_view name, std::vector<size_t>& variants) {
  variants.clear();
  if (!index.folded_made && ++index.lookups < 2) {
    for (size_t at = 0; at < index.names.size(); ++at) {
      if (equal_ignoring_ascii_case(index.names[at], name)) variants.push_back(at);
    }
    return;
  }
  if (!index.folded_made) {
    // Grown as it fills, not reserved: the reserved size is worked out with
    // ceil, for which clang calls the math library, and the program loads none.
    for (size_t at = 0; at < index.names.size(); ++at) {
      index.folded[lower_ascii(index.names[at])].push_back(at);
    }
    index.folded_made = true;
  }
  auto found = index.folded.find(lower_ascii(name));
  if (found != index.folded.end()) variants = found->second;
}

// The first entry of the directory at |path| in byte order that equals |name|
// ignoring ASCII case, read straight from the directory: a one-off look-up
// (a file named on the command line) need not keep a copy of every name, and
// most entries differ in length anyway.
std::string scan_case_blind(const char* path, std::string_view name) {
  DIR* dir = opendir(path);
  if (dir == nullptr) return std::string();
  std::string best;
  while (const dirent* entry = readdir(dir)) {
    std::string_view candidate(entry->d_name);
    if (!equal_ignoring_ascii_case(candidate, name)) continue;  // the lengths first
    if (best.empty() || candidate < best) best = candidate;
  }
  closedir(dir);
  return best;
}

// The first entry of |directory| (empty: the current directory) in byte order
// that equals |name| ignoring ASCII case; empty when there is none or the
// directory cannot be read. |known| is the directory's status when the caller
// has it already.
std::string find_case_blind(const std::string& directory, std::string_view name,
                            const struct stat* known = nullptr) {
  if (!has_letter(name)) return std::string();
  const char* path = directory.empty() ? "." : directory.c_str();
  struct stat info;
  if (known == nullptr) {
    if (stat(path, &info) != 0) return std::string();
    known = &info;
  }
  if (!S_ISDIR(known->st_mode)) return std::string();
  DirectoryIndex* index = kept_index(*known);
  if (index == nullptr) {
    // Looked in for the first time, the directory is scanned for this one
    // name; looked in again, it is read into its index. The current
    // directory is read into its index at once: a run searches it anyway.
    if (!directory.empty() && index_record(*known) == nullptr) {
      DirectoryIndex& record = directory_indexes().emplace_back();
      record.device = static_cast<uint64_t>(known->st_dev);
      record.inode = static_cast<uint64_t>(known->st_ino);
      return scan_case_blind(path, name);
    }
    index = read_index(path, *known);
    if (index == nullptr) return std::string();
  }
  std::vector<size_t> variants;
  case_variants(*index, name, variants);
  std::string best;
  for (size_t at : variants) {
    const std::string& candidate = index->names[at];
    if (best.empty() || candidate < best) best = candidate;
  }
  return best;
}

// A name that holds a control byte (below 32, or 127) could not stand in a
// line of a log, and printed on the console it would drive the terminal; the
// search passes over it as over a hidden name.
bool has_control_byte(std::string_view name) {
  for (char c : name) {
    if (is_ascii_control(c)) return true;
  }
  return false;
}

}  // namespace

std::string resolve_name(const std::string& path) {
  if (path.empty()) return std::string();
  if (name_exists(path)) return path;
  // A case-blind match differs only in ASCII case, so it has the same length and
  // each component can be overwritten in place, keeping the separators as given.
  std::string result = path;
  size_t start = 0;
  // Most often only the last name differs in case: its directory, as given,
  // exists, and the components before it need no look-up.
  size_t last_slash = result.find_last_of('/');
  if (last_slash != std::string::npos && last_slash + 1 < result.size() && last_slash > 0 &&
      name_exists(result.substr(0, last_slash))) {
    start = last_slash + 1;
  }
  bool found_whole = false;  // the last component was found to exist
  while (start < result.size()) {
    size_t end = result.find('/', start);
    if (end == std::string::npos) end = result.size();
    std::string_view component(result.data() + start, end - start);
    found_whole = false;
    if (!component.empty() && component != "." && component != "..") {
      // The whole name, as given, is known to be missing.
      bool missing =
          (end == result.size() && result == path) || !name_exists(result.substr(0, end));
      if (missing) {
        std::string found = find_case_blind(result.substr(0, start), component);
        if (found.empty()) return std::string();
        result.replace(start, found.size(), found);
      }
      found_whole = end == result.size();
    }
    start = end + 1;
  }
  return found_whole || name_exists(result) ? result : std::string();
}

bool is_ordinary_file(const std::string& path) {
  std::string resolved = resolve_name(path);
  struct stat info;
  return !resolved.empty() && stat(resolved.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string find_on_path(const std::string& name) {
  if (name.empty()) return std::string();
  // A directory that happens to carry the name is passed over: the callers open
  // what they find as a file, and a later PATH entry may hold the file itself.
  auto usable = [](const std::string& found) {
    struct stat info;
    if (found.empty() || (stat(found.c_str(), &info) == 0 && S_ISDIR(info.st_mode))) {
      return std::string();
    }
    return found;
  };
  // A directory named twice (or under two names, as /bin and /usr/bin often
  // are) can only give the same answer again: it is looked in once.
  std::vector<std::pair<uint64_t, uint64_t>> visited;
  auto first_visit = [&visited](const struct stat& info) {
    std::pair<uint64_t, uint64_t> device_inode(static_cast<uint64_t>(info.st_dev),
                                               static_cast<uint64_t>(info.st_ino));
    if (std::find(visited.begin(), visited.end(), device_inode) != visited.end()) return false;
    visited.push_back(device_inode);
    return true;
  };
  // The current directory is the user's own: a bare name is looked for
  // there exactly first and then among all its names; a name with a
  // directory part is resolved component by component.
  struct stat here;
  if (stat(".", &here) == 0 && first_visit(here)) {
    std::string found;
    if (name.find('/') != std::string::npos) {
      found = resolve_name(name);
    } else if (name_exists(name)) {
      found = name;
    } else {
      found = find_case_blind(std::string(), name, &here);
    }
    found = usable(found);
    if (!found.empty()) return found;
  }
  // A directory of PATH or the data directory holds the program's
  // neighbours, often a thousand of them: it is not read, but asked for the
  // name as typed, upper-cased and lower-cased, in that order. A directory
  // that does not exist as given is passed over.
  const std::string forms[] = {name, upper_ascii(name), lower_ascii(name)};
  auto look_by_name = [&](std::string directory) {
    struct stat info;
    if (stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || !first_visit(info)) {
      return std::string();
    }
    if (directory.back() != '/') directory += '/';
    for (size_t form = 0; form < std::size(forms); ++form) {
      bool asked_before = std::find(forms, forms + form, forms[form]) != forms + form;
      if (asked_before || !name_exists(directory + forms[form])) continue;
      std::string found = usable(directory + forms[form]);
      if (!found.empty()) return found;
    }
    return std::string();
  };
  const char* path_variable = std::getenv("PATH");
  std::string_view entries(path_variable != nullptr ? path_variable : "");
  size_t start = 0;
  while (start <= entries.size()) {
    size_t end = entries.find(':', start);
    if (end == std::string_view::npos) end = entries.size();
    std::string directory(entries.substr(start, end - start));
    start = end + 1;
    if (directory.empty()) continue;
    std::string found = look_by_name(directory);
    if (!found.empty()) return found;
  }
  std::string data = data_directory();
  if (!data.empty()) return look_by_name(data);
  return std::string();
}

std::string data_directory() {
  // Learnt once: the executable does not move while it runs.
  static const std::string directory = [] {
    // The link names the executable by its real path already: no component
    // of it needs resolving again.
    std::error_code error;
    std::filesystem::path real = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !real.is_absolute() || !real.has_parent_path()) return std::string();
    return (real.parent_path().parent_path() / "share" / "vesk").string();
  }();
  return directory;
}

std::vector<FoundFile> find_files(const std::string& file_spec) {
  std::vector<FoundFile> files;
  size_t slash = file_spec.rfind('/');
  std::string directory;
  std::string pattern = file_spec;
  if (slash != std::string::npos) {
    directory = resolve_name(file_spec.substr(0, slash + 1));
    if (directory.empty()) return files;
    pattern = file_spec.substr(slash + 1);
  }
  DirectoryIndex* index = directory_index(directory);
  if (index == nullptr) return files;
  auto consider = [&](const std::string& name) {
    if (name.empty() || name[0] == '.' || has_control_byte(name) ||
        !file_pattern_matches(pattern, name)) {
      return;
    }
    FoundFile found;
    found.name = name;
    found.path = directory + found.name;
    struct stat info;
    if (stat(found.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    pack_file_time(static_cast<int64_t>(info.st_mtime), found.date_word, found.time_word);
    found.size = static_cast<uint32_t>(info.st_size);
    files.push_back(std::move(found));
  };
  if (pattern.find_first_of("*?") == std::string::npos) {
    // A plain name matches only its case variants (a pattern ending in ".*"
    // has a wildcard, so the rule for names without a dot does not come in).
    std::vector<size_t> variants;
    case_variants(*index, pattern, variants);
    for (size_t at : variants) consider(index->names[at]);
  } else {
    for (const std::string& name : index->names) consider(name);
  }
  std::sort(files.begin(), files.end(),
            [](const FoundFile& a, const FoundFile& b) { return a.name < b.name; });
  return files;
}

void pack_file_time(int64_t seconds_since_epoch, uint16_t& date_word, uint16_t& time_word) {
  std::time_t seconds = static_cast<std::time_t>(seconds_since_epoch);
  std::tm local{};
  // localtime_r fails only far outside any packable range; its sign tells which end.
  if (localtime_r(&seconds, &local) == nullptr) local.tm_year = seconds_since_epoch < 0 ? 0 : 300;
  pack_dos_time(local, date_word, time_word);
}

bool local_time_of(int64_t seconds_since_epoch, std::tm& parts, int64_t& utc_offset) {
  std::time_t seconds = static_cast<std::time_t>(seconds_since_epoch);
  if (localtime_r(&seconds, &parts) == nullptr) return false;
  utc_offset = static_cast<int64_t>(parts.tm_gmtoff);
  return true;
}
