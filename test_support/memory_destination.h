// The one destination of the tests: it keeps in memory every write it is
// handed, as it was handed, and counts the flushes and the finish.
#ifndef VESK_TEST_SUPPORT_MEMORY_DESTINATION_H_
#define VESK_TEST_SUPPORT_MEMORY_DESTINATION_H_

#include <string>
#include <string_view>
#include <vector>

#include "output/destination.h"

// What a MemoryDestination was given; outlives the destination, which the
// printer stream owns and drops at its close.
struct MemoryOutput {
  std::vector<std::string> writes;
  int flushes = 0;
  bool finished = false;

  // Every byte written, in order.
  std::string bytes() const {
    std::string all;
    for (const std::string& write : writes) all += write;
    return all;
  }
};

class MemoryDestination : public Destination {
 public:
  explicit MemoryDestination(MemoryOutput& output) : output_(output) {}
  bool write(std::string_view bytes) override {
    output_.writes.emplace_back(bytes);
    return true;
  }
  bool flush() override {
    ++output_.flushes;
    return true;
  }
  bool finish() override {
    output_.finished = true;
    return true;
  }

 private:
  MemoryOutput& output_;
};

#endif  // VESK_TEST_SUPPORT_MEMORY_DESTINATION_H_
