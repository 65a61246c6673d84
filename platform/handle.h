// The things the platform layer opens for the output (a file or device, a
// connection to a network printer, a spooler job), whose records only the
// platform layer sees. Dropping a handle closes what it holds.
#ifndef VESK_PLATFORM_HANDLE_H_
#define VESK_PLATFORM_HANDLE_H_

#include <memory>

struct OutputFile;     // platform/output_file.h
struct PrinterSocket;  // platform/printer_socket.h
struct SpoolerJob;     // platform/spooler.h

// Closes the file; the temporary file of one written whole and not finished
// is removed.
void release(OutputFile* file);
// Closes the connection.
void release(PrinterSocket* socket);
// Cancels a job that spooler_job_finish did not complete.
void release(SpoolerJob* job);

template <typename T>
struct Release {
  void operator()(T* thing) const { release(thing); }
};

using OutputFileHandle = std::unique_ptr<OutputFile, Release<OutputFile>>;
using PrinterSocketHandle = std::unique_ptr<PrinterSocket, Release<PrinterSocket>>;
using SpoolerJobHandle = std::unique_ptr<SpoolerJob, Release<SpoolerJob>>;

#endif  // VESK_PLATFORM_HANDLE_H_
