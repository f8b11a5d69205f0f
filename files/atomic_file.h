#pragma once
// Writing a file whole. A regular file (or a name with nothing behind it)
// gets the new bytes in a temporary file in the same folder, renamed into
// place only once every byte is written and synced: a failed write leaves
// the old file as it was, never a truncated one. A link to a regular file
// keeps the link and replaces its target. A file the user may not write
// is refused ("Permission denied"), as any program writing into it would be. Pipes and character devices
// (/dev/null, /dev/stdout) are written directly, since nothing can be
// renamed over them; a folder, a block device, a socket or a link to
// nothing are refused.
#include <string>
#include <string_view>

namespace files {

enum class OutputFault {
    none,
    refused,       // the name is not a place for a file: reason says why
    write_failed,  // the system said no: reason from it ("No space left on device")
};

struct Written {
    OutputFault fault = OutputFault::none;
    std::string reason;  // one short phrase
    bool ok() const { return fault == OutputFault::none; }
};

// The folder a path's file is in ("." for a bare name).
std::string folder_of(const std::string& path);
// The path a link leads to, followed to its end; empty when it cannot be.
std::string real_path(const std::string& path);

// Never throws.
Written write_whole(const std::string& path, std::string_view bytes) noexcept;

// A write past `ulimit -f` stops the process with SIGXFSZ unless the signal
// is ignored; ignored, the write fails with "File too large" and can be
// reported like any other. Programs that write files call this first.
void report_file_size_limit_as_error() noexcept;

}  // namespace files
