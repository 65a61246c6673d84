#include "output/destination_name.h"

#include <memory>
#include <string>
#include <string_view>

#include "base/ascii.h"
#include "output/destination_kinds.h"
#include "platform/platform.h"

namespace {

// True when |name| begins with |prefix| (upper case), in any case.
bool has_prefix(const std::string& name, std::string_view prefix) {
  return name.size() >= prefix.size() && upper_ascii(name.substr(0, prefix.size())) == prefix;
}

// The number of the parallel port that a name of the original system stands
// for (PRN and LPT1 are 0, LPT2 1, LPT3 2), or -1.
int parallel_port_for(const std::string& key) {
  if (key == "PRN" || key == "LPT1") return 0;
  if (key == "LPT2") return 1;
  if (key == "LPT3") return 2;
  return -1;
}

// The device that another name of the original system stands for, or null
// when the name is an ordinary path.
const char* device_for(const std::string& key) {
  if (key == "COM1") return "/dev/ttyS0";
  if (key == "COM2") return "/dev/ttyS1";
  if (key == "COM3") return "/dev/ttyS2";
  if (key == "COM4") return "/dev/ttyS3";
  if (key == "NUL") return "/dev/null";
  if (key == "CON") return "/dev/tty";
  return nullptr;
}

// Why a PDF document does not go to a device.
constexpr char kNoDocumentDevice[] =
    "a printer that takes PDF documents is never written as a device";

// A parallel port: the spooler's default queue for the first one when a
// spooler answers and has one; otherwise the parallel device, otherwise the
// USB printer device of the same number. A PDF document goes to the
// spooler's queue alone.
std::unique_ptr<Destination> open_parallel_port(const std::string& name, int port,
                                                const std::string& title,
                                                const std::string& options,
                                                DestinationContent content, SpoolerPaper* paper,
                                                std::string& reason) {
  const bool document = content == DestinationContent::kPdfDocument;
  if (document && port != 0) {
    reason = kNoDocumentDevice;
    return nullptr;
  }
  std::string spooler;
  if (port == 0) {
    bool fall_back = false;
    std::unique_ptr<Destination> job =
        open_spooler_destination(name, "", title, options, content, paper, reason, fall_back);
    if (!fall_back) return job;
    if (document) {
      reason = "a printer that takes PDF documents prints through the print spooler: " + reason;
      return nullptr;
    }
    spooler = reason + "; ";
  }
  const std::string parallel = "/dev/lp" + std::to_string(port);
  const std::string usb = "/dev/usb/lp" + std::to_string(port);
  std::unique_ptr<Destination> device =
      open_file_destination(name, parallel, FileWriting::kDevice, reason);
  if (device != nullptr) return device;
  const std::string parallel_reason = parallel + ": " + reason;
  device = open_file_destination(name, usb, FileWriting::kDevice, reason);
  if (device != nullptr) return device;
  // Every place tried, each with its own reason.
  reason = spooler + parallel_reason + "; " + usb + ": " + reason;
  return nullptr;
}

}  // namespace

DestinationTarget destination_target(const std::string& name) {
  DestinationTarget target;
  if (has_prefix(name, "CUPS:")) {
    target.kind = DestinationKind::kSpooler;
    target.where = name.substr(5);
    return target;
  }
  if (has_prefix(name, "SOCKET://")) {
    target.kind = DestinationKind::kSocket;
    target.where = name.substr(9);
    return target;
  }
  target.where = name;
  if (name.size() >= 4 && upper_ascii(name.substr(name.size() - 4)) == ".PDF") {
    target.kind = DestinationKind::kPdfPreview;
    return target;
  }
  std::string key = upper_ascii(name);
  if (!key.empty() && key.back() == ':') key.pop_back();
  target.port = parallel_port_for(key);
  if (target.port >= 0) {
    target.kind = DestinationKind::kParallelPort;
    return target;
  }
  const char* device = device_for(key);
  if (device != nullptr) {
    target.kind = DestinationKind::kDevice;
    target.where = device;
  }
  return target;
}

DestinationContent destination_content(const std::string& name, DocumentType document) {
  if (document == DOCUMENT_PDF || destination_target(name).kind == DestinationKind::kPdfPreview) {
    return DestinationContent::kPdfDocument;
  }
  return DestinationContent::kPrinterStream;
}

std::unique_ptr<Destination> open_system_destination(
    const std::string& name, const std::string& title, const std::string& options,
    std::string& reason, DestinationContent content, SpoolerPaper* paper) {
  const DestinationTarget target = destination_target(name);
  const bool document = content == DestinationContent::kPdfDocument;
  if (paper != nullptr) *paper = SpoolerPaper{};
  // Only a job that holds a PDF document asks for its queue's paper.
  SpoolerPaper* queue_paper = document ? paper : nullptr;
  switch (target.kind) {
    case DestinationKind::kSpooler: {
      bool fall_back = false;
      return open_spooler_destination(name, target.where, title, options, content, queue_paper,
                                      reason, fall_back);
    }
    case DestinationKind::kSocket:
      return open_socket_destination(name, target.where, reason);
    case DestinationKind::kParallelPort:
      return open_parallel_port(name, target.port, title, options, content, queue_paper, reason);
    case DestinationKind::kDevice:
      if (document) {
        reason = kNoDocumentDevice;
        return nullptr;
      }
      return open_file_destination(name, target.where, FileWriting::kDevice, reason);
    case DestinationKind::kPdfPreview:
    case DestinationKind::kFile:
      break;
  }
  // A document, and a preview, is written whole.
  const bool whole = document || target.kind == DestinationKind::kPdfPreview;
  return open_file_destination(name, target.where,
                               whole ? FileWriting::kWhole : FileWriting::kInPlace, reason);
}

bool destination_path_identity(const std::string& name, uint64_t& device, uint64_t& inode) {
  // A device name stands for a device, which the search never finds.
  DestinationKind kind = destination_target(name).kind;
  if (kind == DestinationKind::kDevice) return false;
  return path_identity(name, device, inode);
}
