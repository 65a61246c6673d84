// A file or device as a destination: every write is checked, and a printer
// that stops taking bytes is waited for.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "output/destination_kinds.h"
#include "platform/output_file.h"

namespace {

// Passes each call straight to one open output file, which it owns, and buffers nothing itself. A
// failed write or finish leaves its text in the inherited reason.
class FileDestination : public Destination {
 public:
  explicit FileDestination(OutputFileHandle file) : file_(std::move(file)) {}

  bool write(std::string_view bytes) override { return output_file_write(*file_, bytes, reason); }

  // No bytes are held back between writes, so nothing is left to hand on here.
  bool flush() override { return true; }

  bool finish() override { return output_file_finish(*file_, reason); }

  bool identity(uint64_t& device, uint64_t& inode) const override {
    return output_file_identity(*file_, device, inode);
  }

 private:
  // Not null: open_file_destination returns before constructing when the open fails, so the
  // methods dereference it unchecked.
  OutputFileHandle file_;
};

}  // namespace

std::unique_ptr<Destination> open_file_destination(const std::string& name, const std::string& path,
                                                   FileWriting writing, std::string& reason) {
  // The mode becomes two flags: kDevice gives true, false; kWhole false, true; kInPlace false,
  // false.
  OutputFileHandle file = open_output_file(name, path, writing == FileWriting::kDevice,
                                           writing == FileWriting::kWhole, reason);
  if (file == nullptr) return nullptr;
  return std::make_unique<FileDestination>(std::move(file));
}
