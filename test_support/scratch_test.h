// Tests that work on files do so in a fresh directory of their own, named
// after the test, so that no other test sees it, not even the same test in a
// second run of the suite at the same moment.
#ifndef VESK_TEST_SUPPORT_SCRATCH_TEST_H_
#define VESK_TEST_SUPPORT_SCRATCH_TEST_H_

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "gtest/gtest.h"
#include "test_support/scratch_directory.h"

class ScratchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string prefix = "vesk-" + std::string(info->test_suite_name()) + "-" + info->name() + "-";
    for (char& c : prefix) {
      if (c == '/') c = '_';
    }
    dir_ = make_scratch_directory(prefix);
    ASSERT_FALSE(dir_.empty()) << prefix;
    root_ = dir_.string();
  }

  void TearDown() override {
    if (!old_cwd_.empty()) std::filesystem::current_path(old_cwd_);
    remove_scratch_directory(dir_);
  }

  // Makes the scratch directory the current one until the test ends, so that
  // relative names and case-blind lookups see only the files the test made.
  void enter() {
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }

  // The file |name| of the scratch directory (or the file an absolute |name|
  // names), with its directories, holding |bytes|.
  void write(const std::string& name, std::string_view bytes) {
    std::filesystem::path path = dir_ / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(out.good()) << path;
  }

  std::string read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  bool exists(const std::string& name) { return std::filesystem::exists(dir_ / name); }

  void make_dir(const std::string& name) { std::filesystem::create_directories(dir_ / name); }

  std::filesystem::path dir_;
  std::string root_;  // dir_ as text: absolute, exactly as created
  std::filesystem::path old_cwd_;
};

// A scratch test that runs in its scratch directory.
class InScratchTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    if (!HasFatalFailure()) enter();
  }
};

#endif  // VESK_TEST_SUPPORT_SCRATCH_TEST_H_
