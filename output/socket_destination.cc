// A network printer as a destination: the output is confirmed as a whole when
// the connection closes.
#include <memory>
#include <string>
#include <string_view>

#include "output/destination_kinds.h"
#include "platform/printer_socket.h"

namespace {

class SocketDestination : public Destination {
 public:
  explicit SocketDestination(PrinterSocketHandle socket) : socket_(std::move(socket)) {}

  bool write(std::string_view bytes) override {
    return printer_socket_write(*socket_, bytes, reason);
  }

  bool flush() override { return !printer_socket_failed(*socket_); }

  bool confirms_at_close() const override { return true; }

  bool finish() override { return printer_socket_finish(*socket_, reason); }

 private:
  PrinterSocketHandle socket_;
};

}  // namespace

std::unique_ptr<Destination> open_socket_destination(const std::string& name,
                                                     const std::string& address,
                                                     std::string& reason) {
  PrinterSocketHandle socket = connect_printer_socket(name, address, reason);
  if (socket == nullptr) return nullptr;
  return std::make_unique<SocketDestination>(std::move(socket));
}
