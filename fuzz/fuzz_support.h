// What the fuzz targets share: a scratch directory of their own and a reader
// that takes the fields of an input one after another.
#ifndef VESK_FUZZ_FUZZ_SUPPORT_H_
#define VESK_FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "test_support/scratch_directory.h"

namespace fuzz {

// A directory of this process, made at the first input and removed at the end.
inline const std::filesystem::path& scratch_directory() {
  static ScratchDirectory directory("vesk-fuzz-");
  if (directory.path.empty()) std::abort();
  return directory.path;
}

inline std::string scratch_file(const std::string& name) {
  return (scratch_directory() / name).string();
}

inline void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A broken promise of the code under test: the fuzzer reports it as a crash.
inline void check(bool condition) {
  if (!condition) std::abort();
}

// The fields of one input, taken from its front; past its end every field is
// empty or zero, so that any input means something.
struct Input {
  std::string_view bytes;
  size_t at = 0;
};

inline Input input_of(const uint8_t* data, size_t size) {
  return Input{std::string_view(reinterpret_cast<const char*>(data), size), 0};
}

inline uint8_t take_byte(Input& input) {
  return input.at < input.bytes.size() ? static_cast<uint8_t>(input.bytes[input.at++]) : 0;
}

// A text of up to |most| bytes, its length given by the byte before it.
inline std::string take_text(Input& input, size_t most) {
  size_t length = take_byte(input) % (most + 1);
  std::string_view text = input.bytes.substr(input.at, length);
  input.at += text.size();
  return std::string(text);
}

inline std::string take_rest(Input& input) {
  std::string rest(input.bytes.substr(input.at));
  input.at = input.bytes.size();
  return rest;
}

}  // namespace fuzz

#endif  // VESK_FUZZ_FUZZ_SUPPORT_H_
