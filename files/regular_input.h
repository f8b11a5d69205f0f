#pragma once
// Reading an input file whole, only when it is a regular file of bounded
// size. Directories, FIFOs, devices and sockets are refused without a read,
// so /dev/zero cannot eat memory and a FIFO with no writer cannot hang the
// reader; the cap keeps a mistaken huge file from being taken in whole.
#include <cstddef>
#include <string>

namespace files {

enum class InputFault {
    none,
    cannot_open,  // missing, a dangling link, no permission: reason says which
    not_regular,  // reason names the kind: "a directory", "a FIFO", ...
    too_large,    // reason gives the limit
    read_failed,  // reason from the system
};

struct Input {
    std::string bytes;  // the whole file when fault is none
    InputFault fault = InputFault::none;
    std::string reason;  // one short phrase, e.g. "No such file or directory"
    bool ok() const { return fault == InputFault::none; }
};

// What a file of this mode is, in words: "a directory", "a FIFO", ...
std::string describe_kind(unsigned mode);

// The whole of `path` if it is a regular file (links followed) of at most
// `max_bytes` bytes. Never throws, never blocks on a FIFO.
Input read_regular(const std::string& path, std::size_t max_bytes) noexcept;

}  // namespace files
