// Case-blind names, the PATH, the directory search and the packed file times on
// POSIX.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace {

char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
  }
  return true;
}

// True when a name (file, directory, or even a dangling link) stands at |path|.
bool name_exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// The first entry of |directory| in byte order that equals |name| ignoring ASCII
// case; empty when there is none or the directory cannot be read.
std::string find_case_blind(const std::string& directory, std::string_view name) {
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return std::string();
  std::string best;
  while (const dirent* entry = readdir(dir)) {
    std::string_view candidate(entry->d_name);
    if (!equal_ignoring_case(candidate, name)) continue;
    if (best.empty() || candidate < std::string_view(best)) best = candidate;
  }
  closedir(dir);
  return best;
}

// Matches |name| against the wildcard |pattern| ('*' any run, '?' one byte),
// ignoring ASCII case. Backtracks only to the last '*', so it stays linear in
// practice.
bool wildcard_match(std::string_view pattern, std::string_view name) {
  size_t p = 0;
  size_t n = 0;
  size_t star = std::string_view::npos;
  size_t star_name = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_name = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || lower_ascii(pattern[p]) == lower_ascii(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++star_name;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// A pattern that ends in ".*" also takes a name without any dot when the name
// matches the pattern without that ending, so "*.*" takes every name.
bool name_matches(std::string_view pattern, std::string_view name) {
  if (wildcard_match(pattern, name)) return true;
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos) {
    return wildcard_match(pattern.substr(0, pattern.size() - 2), name);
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
  while (start < result.size()) {
    size_t end = result.find('/', start);
    if (end == std::string::npos) end = result.size();
    std::string_view component(result.data() + start, end - start);
    if (!component.empty() && component != "." && component != "..") {
      std::string prefix = result.substr(0, end);
      if (!name_exists(prefix)) {
        std::string found = find_case_blind(result.substr(0, start), component);
        if (found.empty()) return std::string();
        result.replace(start, found.size(), found);
      }
    }
    start = end + 1;
  }
  return name_exists(result) ? result : std::string();
}

std::string find_on_path(const std::string& name) {
  // A directory that happens to carry the name is passed over: the callers open
  // what they find as a file, and a later PATH entry may hold the file itself.
  auto usable = [](const std::string& candidate) {
    std::string found = resolve_name(candidate);
    struct stat info;
    if (found.empty() || (stat(found.c_str(), &info) == 0 && S_ISDIR(info.st_mode))) {
      return std::string();
    }
    return found;
  };
  if (name.empty()) return std::string();
  std::string found = usable(name);
  if (!found.empty()) return found;
  const char* path_variable = std::getenv("PATH");
  if (path_variable == nullptr) return std::string();
  std::string_view entries(path_variable);
  size_t start = 0;
  while (start <= entries.size()) {
    size_t end = entries.find(':', start);
    if (end == std::string_view::npos) end = entries.size();
    std::string directory(entries.substr(start, end - start));
    if (!directory.empty()) {
      if (directory.back() != '/') directory += '/';
      found = usable(directory + name);
      if (!found.empty()) return found;
    }
    start = end + 1;
  }
  return std::string();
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
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return files;
  while (const dirent* entry = readdir(dir)) {
    std::string_view name(entry->d_name);
    if (name.empty() || name[0] == '.' || !name_matches(pattern, name)) continue;
    FoundFile found;
    found.name = name;
    found.path = directory + found.name;
    struct stat info;
    if (stat(found.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    pack_file_time(static_cast<int64_t>(info.st_mtime), found.date_word, found.time_word);
    found.size = static_cast<uint32_t>(info.st_size);
    files.push_back(std::move(found));
  }
  closedir(dir);
  std::sort(files.begin(), files.end(),
            [](const FoundFile& a, const FoundFile& b) { return a.name < b.name; });
  return files;
}

void pack_file_time(int64_t seconds_since_epoch, uint16_t& date_word, uint16_t& time_word) {
  constexpr int kFirstYear = 1980;
  constexpr int kLastYear = kFirstYear + 127;
  std::time_t seconds = static_cast<std::time_t>(seconds_since_epoch);
  std::tm local{};
  bool converted = localtime_r(&seconds, &local) != nullptr;
  int year = local.tm_year + 1900;
  // localtime_r fails only far outside any packable range; its sign tells which end.
  if (!converted) year = seconds_since_epoch < 0 ? kFirstYear - 1 : kLastYear + 1;
  if (year < kFirstYear) {
    date_word = static_cast<uint16_t>((1 << 5) | 1);
    time_word = 0;
    return;
  }
  if (year > kLastYear) {
    date_word = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
    time_word = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
    return;
  }
  date_word =
      static_cast<uint16_t>(((year - kFirstYear) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  time_word =
      static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}

bool local_time_of(int64_t seconds_since_epoch, std::tm& parts, int64_t& utc_offset) {
  std::time_t seconds = static_cast<std::time_t>(seconds_since_epoch);
  if (localtime_r(&seconds, &parts) == nullptr) return false;
  utc_offset = static_cast<int64_t>(parts.tm_gmtoff);
  return true;
}
