// What the page formatting tests share: fresh run-wide records and scratch
// files of their own.
#ifndef VESK_FORMAT_FORMAT_TEST_SUPPORT_H_
#define VESK_FORMAT_FORMAT_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "format/line_formatter.h"
#include "format/page_geometry.h"
#include "format/page_printer.h"
#include "printer/printer_definition.h"
#include "settings/settings.h"
#include "test_support/scratch_directory.h"

namespace format_test {

// Settings with the given page and line measurements, no left margin, tabs of
// 8, and every other run-wide record as at program start.
inline void reset_run_records(const char* page_length, const char* top_margin,
                              const char* bottom_margin, const char* line_length) {
  settings = Settings{};
  settings.page_length = page_length;
  settings.top_margin = top_margin;
  settings.bottom_margin = bottom_margin;
  settings.line_length = line_length;
  settings.left_margin = "0";
  settings.tab_width = "8";
  printer_definition = PrinterDefinition{};
  page_geometry = PageGeometry{};
  line_formatter_state = LineFormatterState{};
}

// A scratch file named after the running test, in a directory of this process
// alone: the same test may run in another build at the same moment.
inline std::string scratch_file(const std::string& extension) {
  static ScratchDirectory directory("vesk-format-");
  EXPECT_FALSE(directory.path.empty()) << "no scratch directory";
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return (directory.path / (name + extension)).string();
}

}  // namespace format_test

#endif  // VESK_FORMAT_FORMAT_TEST_SUPPORT_H_
