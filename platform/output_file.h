// A file or device that a printer's output is written to: opened, written
// without blocking (a printer that stops taking bytes is waited for in a
// poll, and the user told once), closed with its errors checked.
#ifndef VESK_PLATFORM_OUTPUT_FILE_H_
#define VESK_PLATFORM_OUTPUT_FILE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/handle.h"

// Opens |path| for writing; |name| is the destination as the user gave it,
// for notices. A |device| is never created and is opened without blocking,
// so that a FIFO without a reader or a device that does not answer cannot be
// opened rather than holding the run. With |remove_unfinished|, a regular
// file is removed unless output_file_finish completes it (also when a signal
// ends the program). Null with the system's reason when it cannot be opened.
OutputFileHandle open_output_file(const std::string& name, const std::string& path, bool device,
                                  bool remove_unfinished, std::string& reason);

// Writes all of |bytes|, waiting for as long as the printer takes nothing.
bool output_file_write(OutputFile& file, std::string_view bytes, std::string& reason);

// Closes the file; false when the close or an earlier write failed.
bool output_file_finish(OutputFile& file, std::string& reason);

// The device and inode number of the open file.
bool output_file_identity(const OutputFile& file, uint64_t& device, uint64_t& inode);

#endif  // VESK_PLATFORM_OUTPUT_FILE_H_
