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

// A parallel port: the spooler's default queue for the first one when a
// spooler answers and has one; otherwise the parallel device, otherwise the
// USB printer device of the same number.
std::unique_ptr<Destination> open_parallel_port(const std::string& name, int port,
                                                const std::string& title,
                                                const std::string& options, std::string& reason) {
  std::string spooler;
  if (port == 0) {
    bool fall_back = false;
    std::unique_ptr<Destination> job = open_spooler_destination(
        name, "", title, options, SpoolerDocument::kRaw, nullptr, reason, fall_back);
    if (!fall_back) return job;
    spooler = reason + "; ";
  }
  const std::string parallel = "/dev/lp" + std::to_string(port);
  const std::string usb = "/dev/usb/lp" + std::to_string(port);
  std::unique_ptr<Destination> device = open_file_destination(name, parallel, true, false, reason);
  if (device != nullptr) return device;
  const std::string parallel_reason = parallel + ": " + reason;
  device = open_file_destination(name, usb, true, false, reason);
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

std::unique_ptr<Destination> open_system_destination(const std::string& name,
                                                     const std::string& title,
                                                     const std::string& options,
                                                     std::string& reason) {
  DestinationTarget target = destination_target(name);
  switch (target.kind) {
    case DestinationKind::kSpooler: {
      bool fall_back = false;
      return open_spooler_destination(name, target.where, title, options, SpoolerDocument::kRaw,
                                      nullptr, reason, fall_back);
    }
    case DestinationKind::kSocket:
      return open_socket_destination(name, target.where, reason);
    case DestinationKind::kParallelPort:
      return open_parallel_port(name, target.port, title, options, reason);
    case DestinationKind::kDevice:
      return open_file_destination(name, target.where, true, false, reason);
    case DestinationKind::kPdfPreview:
      // A preview is written whole.
      return open_file_destination(name, target.where, false, true, reason);
    case DestinationKind::kFile:
      break;
  }
  return open_file_destination(name, target.where, false, false, reason);
}

std::unique_ptr<Destination> open_document_destination(const std::string& name,
                                                       const std::string& title,
                                                       const std::string& options,
                                                       SpoolerPaper& paper, std::string& reason) {
  DestinationTarget target = destination_target(name);
  bool fall_back = false;
  paper = SpoolerPaper{};
  switch (target.kind) {
    case DestinationKind::kSpooler:
      return open_spooler_destination(name, target.where, title, options, SpoolerDocument::kPdf,
                                      &paper, reason, fall_back);
    case DestinationKind::kSocket:
      return open_socket_destination(name, target.where, reason);
    case DestinationKind::kParallelPort:
      if (target.port == 0) {
        std::unique_ptr<Destination> job = open_spooler_destination(
            name, "", title, options, SpoolerDocument::kPdf, &paper, reason, fall_back);
        if (job != nullptr || !fall_back) return job;
        reason = "a printer that takes PDF documents prints through the print spooler: " + reason;
        return nullptr;
      }
      reason = "a printer that takes PDF documents is never written as a device";
      return nullptr;
    case DestinationKind::kDevice:
      reason = "a printer that takes PDF documents is never written as a device";
      return nullptr;
    case DestinationKind::kPdfPreview:
    case DestinationKind::kFile:
      break;
  }
  // A document is written whole, as a preview is.
  return open_file_destination(name, target.where, false, true, reason);
}

bool destination_path_identity(const std::string& name, uint64_t& device, uint64_t& inode) {
  // A device name stands for a device, which the search never finds.
  DestinationKind kind = destination_target(name).kind;
  if (kind == DestinationKind::kDevice) return false;
  return path_identity(name, device, inode);
}
