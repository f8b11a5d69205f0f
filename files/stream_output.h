#pragma once
// Opening an output that is written in place as it goes (a recording, a
// sound file, an animation). A FIFO that nobody reads is an error, not a
// wait. A regular file is locked before it is emptied, with an exclusive
// advisory lock as flock(1) takes one, so a second program writing the same
// file is turned away instead of mixing its bytes into the first's; the
// lock goes with the file's closing. Pipes and devices are not locked.
#include <string>

namespace files {

struct StreamOutput {
    int fd = -1;           // open for writing, at its start, empty when regular
    bool regular = false;  // a regular file (so it can be rewritten in place)
    std::string reason;    // why not, when fd is -1
};

// Never throws.
StreamOutput open_stream_output(const std::string& path) noexcept;

// Why `path` cannot be opened so now because another program holds its
// lock, or empty; the file is left as it is. For a check before any output
// is opened, so that a refused run touches none.
std::string stream_output_locked(const std::string& path) noexcept;

}  // namespace files
