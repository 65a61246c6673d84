// Makes a file or directory refuse to be written, for every user: the write
// permission bits are taken away, which binds an ordinary user, and when the
// tests run as root, who passes every permission check, the file is also made
// immutable (chattr +i). Both are undone when the guard goes, so that the
// scratch directory can be removed.
#ifndef VESK_TEST_SUPPORT_UNWRITABLE_H_
#define VESK_TEST_SUPPORT_UNWRITABLE_H_

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class UnwritableGuard {
 public:
  explicit UnwritableGuard(const std::filesystem::path& path) : path_(path) {
    std::error_code error;
    std::filesystem::permissions(path_,
                                 std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove, error);
    ok_ = !error;
    if (ok_ && geteuid() == 0) {
      immutable_ = std::system(("chattr +i '" + path_.string() + "' 2>&1").c_str()) == 0;
      ok_ = immutable_;
    }
  }
  ~UnwritableGuard() {
    if (immutable_) std::system(("chattr -i '" + path_.string() + "'").c_str());
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ignored);
  }
  UnwritableGuard(const UnwritableGuard&) = delete;
  UnwritableGuard& operator=(const UnwritableGuard&) = delete;

  // False when the file could not be made unwritable: the test cannot go on.
  bool ok() const { return ok_; }

 private:
  std::filesystem::path path_;
  bool ok_ = false;
  bool immutable_ = false;
};

#endif  // VESK_TEST_SUPPORT_UNWRITABLE_H_
