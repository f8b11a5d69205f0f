#include "tools/round_command.h"

#include <exception>
#include <optional>
#include <string_view>

#include "files/atomic_file.h"
#include "files/regular_input.h"
#include "tools/round_text.h"

namespace round_command {

namespace {

const char kUsageText[] =
    "usage: gloobix-round compile MAP.txt OUT.dat\n"
    "       gloobix-round decompile IN.dat [OUT.txt|-]\n"
    "  inputs are regular files: a text map of at most 1 MiB, a round file of at most 64 KiB\n"
    "  outputs are replaced only once complete; '-', a pipe or a device is written directly\n"
    "exit status: 0 written; 1 input rejected or a read or write failed; 2 wrong usage,\n"
    "  an input that is not a regular file or is too large, an output that cannot take a file\n";

// Thrown only after the message has gone to err, so the catch in run has nothing left to print.
struct Failed {
    int status;
};

std::string read_input(const std::string& path, std::size_t limit, std::ostream& err) {
    files::Input in = files::read_regular(path, limit);
    if (in.ok()) return std::move(in.bytes);
    err << path << ": cannot be read: " << in.reason << "\n";
    // A wrong kind of file or one over the limit counts as wrong usage, status 2; other read
    // faults give 1.
    const bool kind = in.fault == files::InputFault::not_regular || in.fault == files::InputFault::too_large;
    throw Failed{kind ? kUsage : kRejected};
}

void write_output(const std::string& path, std::string_view bytes, std::ostream& out, std::ostream& err) {
    if (path == "-") {
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Flushed before the test, since buffered bytes may meet a write error only when they
        // leave the buffer.
        out.flush();
        if (!out) {
            err << "standard output: cannot be written\n";
            throw Failed{kRejected};
        }
        return;
    }
    const files::Written w = files::write_whole(path, bytes);
    if (w.ok()) return;
    err << path << ": cannot be written: " << w.reason << "\n";
    throw Failed{w.fault == files::OutputFault::refused ? kUsage : kRejected};
}

int compile(const std::string& in_path, const std::string& out_path, std::ostream& out, std::ostream& err,
            const Limits& limits) {
    const std::string text = read_input(in_path, limits.text_bytes, err);
    const auto parsed = round_text::parse_text(text);
    if (!parsed.round) {
        err << in_path << ":" << parsed.error.line << ":" << parsed.error.column << ": " << parsed.error.message
            << "\n";
        return kRejected;
    }
    const auto bytes = round_text::encode(*parsed.round);
    write_output(out_path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), out, err);
    return kDone;
}

int decompile(const std::string& in_path, const std::string& out_path, std::ostream& out, std::ostream& err,
              const Limits& limits) {
    const std::string data = read_input(in_path, limits.round_bytes, err);
    const std::vector<std::uint8_t> bytes(data.begin(), data.end());
    const auto decoded = round_text::decode(bytes);
    // Printed before the result is tested, because decode can note surplus bytes and still reject
    // the round for a later fault.
    for (const auto& note : decoded.notes) err << in_path << ": note: " << note << "\n";
    if (!decoded.round) {
        err << in_path << ": " << decoded.error << "\n";
        return kRejected;
    }
    write_output(out_path, round_text::format_text(*decoded.round), out, err);
    return kDone;
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const Limits& limits) noexcept {
    try {
        if (args.size() == 1 && args[0] == "--help") {
            out << kUsageText;
            out.flush();
            return out ? kDone : kRejected;
        }
        if (args.size() == 3 && args[0] == "compile") return compile(args[1], args[2], out, err, limits);
        // With two arguments the text goes to out, as if '-' had been given.
        if ((args.size() == 2 || args.size() == 3) && args[0] == "decompile")
            return decompile(args[1], args.size() == 3 ? args[2] : "-", out, err, limits);
        err << kUsageText;
        return kUsage;
    } catch (const Failed& f) {
        return f.status;
    } catch (const std::exception& e) {
        // Streams with exceptions switched on, or memory running out.
        try {
            // Writing to err may itself throw, and an exception leaving this noexcept function
            // would end the process.
            err << "gloobix-round: " << e.what() << "\n";
        } catch (...) {
        }
        return kRejected;
    } catch (...) {
        return kRejected;
    }
}

}  // namespace round_command
