#pragma once
// The round tool's command line, apart from the process, so that tests and
// fuzz targets can run it with limits and streams of their own.
//   compile MAP.txt OUT.dat       OUT.dat may be '-' for standard output
//   decompile IN.dat [OUT.txt|-]  standard output when OUT.txt is absent
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace round_command {

constexpr int kDone = 0;
constexpr int kRejected = 1;  // the input was read and refused, or a read or write failed
constexpr int kUsage = 2;     // wrong usage, or a file of the wrong kind or size

struct Limits {
    // A full map with a comment on every line is under 10 KiB.
    std::size_t text_bytes = 1024 * 1024;
    // A round is 355 bytes; bytes after it are noted and dropped.
    std::size_t round_bytes = 64 * 1024;
};

// `args` without the program name. Never throws.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const Limits& limits = {}) noexcept;

}  // namespace round_command
