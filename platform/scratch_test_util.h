// Tests of the platform layer run in a fresh directory of their own, made the
// current directory for the test, so that relative names and case-blind
// lookups see only the files that the test made.
#ifndef VESK_PLATFORM_SCRATCH_TEST_UTIL_H_
#define VESK_PLATFORM_SCRATCH_TEST_UTIL_H_

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "gtest/gtest.h"
#include "platform/scratch_directory_test_util.h"

class ScratchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = std::filesystem::current_path();
    root_ = make_scratch_directory("vesk-platform-").string();
    ASSERT_FALSE(root_.empty());
    std::filesystem::current_path(root_);
  }

  void TearDown() override {
    std::filesystem::current_path(old_cwd_);
    remove_scratch_directory(root_);
  }

  static void write_file(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    ASSERT_TRUE(out.good()) << path;
  }

  static std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  static void make_dir(const std::string& path) { std::filesystem::create_directories(path); }

  std::filesystem::path old_cwd_;
  std::string root_;  // absolute, exactly as created
};

#endif  // VESK_PLATFORM_SCRATCH_TEST_UTIL_H_
