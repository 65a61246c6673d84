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
// for notices. Everything is opened without blocking, so that a FIFO without
// a reader or a device that does not answer cannot be opened rather than
// holding the run; a |device| is never created. A link planted in a sticky
// directory writable by all is refused, as replace_begin refuses it.
// |written_whole|: when |path| is absent or a regular file (or a link to
// one), the bytes go to a temporary file beside it, which output_file_finish
// renames over it once complete and written to; on a failure, an unfinished
// file or an ending signal it is removed and what was there stays as it was.
// Any other file (a FIFO, a device) is written directly. Null with the
// system's reason when it cannot be opened.
OutputFileHandle open_output_file(const std::string& name, const std::string& path, bool device,
                                  bool written_whole, std::string& reason);

// Writes all of |bytes|, waiting for as long as the printer takes nothing.
bool output_file_write(OutputFile& file, std::string_view bytes, std::string& reason);

// Closes the file; false when the close or an earlier write failed.
bool output_file_finish(OutputFile& file, std::string& reason);

// The device and inode number of the open file.
bool output_file_identity(const OutputFile& file, uint64_t& device, uint64_t& inode);

#endif  // VESK_PLATFORM_OUTPUT_FILE_H_
