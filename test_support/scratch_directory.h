// Scratch directories for tests: each made new under the temporary directory
// with mkdtemp, so that no other test has it, not even the same test in a
// second run of the suite at the same moment.
#ifndef VESK_TEST_SUPPORT_SCRATCH_DIRECTORY_H_
#define VESK_TEST_SUPPORT_SCRATCH_DIRECTORY_H_

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

// A new, empty directory whose name begins with |prefix|; empty when none
// could be made.
inline std::filesystem::path make_scratch_directory(const std::string& prefix) {
  std::error_code error;
  std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
  if (error) return {};
  std::string pattern = (temporary / (prefix + "XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

// Removes |directory| and all in it, a directory that a test made unwritable
// too; nothing stops it, and an empty path does nothing.
inline void remove_scratch_directory(const std::filesystem::path& directory) {
  if (directory.empty()) return;
  std::error_code ignored;
  std::filesystem::permissions(directory, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(directory, ignored);
}

// The scratch directory of a whole process, made when it is first needed and
// removed when the process that made it ends (not by a child of a death test
// or a fork). |path| is empty when none could be made.
struct ScratchDirectory {
  explicit ScratchDirectory(const std::string& prefix)
      : path(make_scratch_directory(prefix)), owner(getpid()) {}
  ~ScratchDirectory() {
    if (getpid() == owner) remove_scratch_directory(path);
  }
  std::filesystem::path path;
  pid_t owner;
};

// A scratch directory whose "work" is the current directory and whose "bin"
// is the only directory on PATH, and what they stand in for, to be put back.
struct ScratchWorkArea {
  std::filesystem::path root;
  std::filesystem::path old_cwd;
  std::string old_path;
  bool had_path = false;
};

// Makes the area of a test and enters it; false when it could not be made.
inline bool enter_scratch_work_area(ScratchWorkArea& area, const std::string& prefix) {
  area.root = make_scratch_directory(prefix);
  if (area.root.empty()) return false;
  std::filesystem::create_directories(area.root / "work");
  std::filesystem::create_directories(area.root / "bin");
  area.old_cwd = std::filesystem::current_path();
  std::filesystem::current_path(area.root / "work");
  const char* path = getenv("PATH");
  area.had_path = path != nullptr;
  if (area.had_path) area.old_path = path;
  setenv("PATH", (area.root / "bin").c_str(), 1);
  return true;
}

// Puts back the current directory and PATH, and removes the area.
inline void leave_scratch_work_area(ScratchWorkArea& area) {
  if (area.root.empty()) return;
  if (area.had_path) {
    setenv("PATH", area.old_path.c_str(), 1);
  } else {
    unsetenv("PATH");
  }
  std::filesystem::current_path(area.old_cwd);
  remove_scratch_directory(area.root);
}

#endif  // VESK_TEST_SUPPORT_SCRATCH_DIRECTORY_H_
