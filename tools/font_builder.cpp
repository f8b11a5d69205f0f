// gloobix-font: turns the font source (see font_source.h) into the font file
// the game loads. A malformed source is reported with its line number and
// no output is written; the output is written whole or not at all.
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

#include "files/atomic_file.h"
#include "files/regular_input.h"
#include "tools/font_source.h"

namespace {

// Also the status for failed reads, failed writes and exceptions; 2 is kept for what the caller
// has to change on the command line.
constexpr int kRejected = 1;
constexpr int kUsage = 2;

const char kUsageText[] =
    "usage: gloobix-font SOURCE.txt OUTPUT.fnt\n"
    "  SOURCE.txt: glyphs drawn with '.' and '#', a regular file of at most 1 MiB\n"
    "  OUTPUT.fnt: replaced only once complete; a pipe or device is written directly\n"
    "exit status: 0 written; 1 source rejected or a read or write failed; 2 wrong usage,\n"
    "  a source that is not a regular file or is too large, an output that cannot take a file\n";

// Reads, builds and only then writes, so a source that is rejected never touches an existing
// output.
int run(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::cout << kUsageText;
        // The flush brings out a write error, such as a full disk, so that --help does not report
        // success for text that was lost.
        return std::cout.flush() ? 0 : kRejected;
    }
    if (argc != 3) {
        std::cerr << kUsageText;
        return kUsage;
    }
    const std::string source = argv[1], output = argv[2];
    const files::Input in = files::read_regular(source, font_source::kMaxSourceBytes);
    if (!in.ok()) {
        std::cerr << "gloobix-font: " << source << ": cannot be read: " << in.reason << "\n";
        // A wrong kind of file or one over the limit counts as wrong usage; other read faults give
        // 1.
        const bool kind = in.fault == files::InputFault::not_regular || in.fault == files::InputFault::too_large;
        return kind ? kUsage : kRejected;
    }
    const font_source::Built built = font_source::build(in.bytes);
    if (!built.ok()) {
        std::cerr << source << ":";
        if (built.failure.line > 0) std::cerr << built.failure.line << ":";
        std::cerr << " " << built.failure.message << "\n";
        return kRejected;
    }
    // The view points into built.image, which lives until the end of this function, so the bytes
    // are not copied here.
    const files::Written w = files::write_whole(
        output, std::string_view(reinterpret_cast<const char*>(built.image.data()), built.image.size()));
    if (!w.ok()) {
        std::cerr << "gloobix-font: " << output << ": cannot be written: " << w.reason << "\n";
        return w.fault == files::OutputFault::refused ? kUsage : kRejected;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Comes before run, so that it is in force before any output is written.
    files::report_file_size_limit_as_error();
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "gloobix-font: " << e.what() << "\n";
    } catch (...) {
        std::cerr << "gloobix-font: failed\n";
    }
    return kRejected;
}
