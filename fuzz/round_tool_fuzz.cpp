// The round tool's command line and its files, in a folder of its own:
// the input picks each argument from a list of names that stand for every
// kind of thing a path can be (regular file, folder, FIFO, device, links
// good and bad, a missing folder), the rest of it is the content of the
// input files. Whatever the command, the tool ends with 0, 1 or 2, says why
// when it is not 0, writes a whole output or leaves the old one, and
// leaves the other things in the folder as they were.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tools/round_command.h"
#include "tools/round_text.h"

namespace {

namespace fs = std::filesystem;

const fs::path& folder() {
    static const fs::path dir = [] {
        std::string templ = (fs::temp_directory_path() / "gloobix-round-fuzz-XXXXXX").string();
        if (!::mkdtemp(templ.data())) std::abort();
        const fs::path d = templ;
        fs::create_directory(d / "dir");
        if (::mkfifo((d / "fifo").c_str(), 0600) != 0) std::abort();
        fs::create_symlink("nowhere", d / "dangling");
        fs::create_symlink("dir", d / "to_dir");
        fs::create_symlink("/dev/null", d / "to_null");
        fs::create_symlink("in.txt", d / "to_in");
        std::atexit([] { fs::remove_all(folder()); });
        return d;
    }();
    return dir;
}

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the fixture must still be after any run.
bool fixture_intact(const fs::path& d) {
    return fs::is_directory(fs::symlink_status(d / "dir")) && fs::is_empty(d / "dir") &&
           fs::is_fifo(fs::symlink_status(d / "fifo")) && fs::read_symlink(d / "dangling") == "nowhere" &&
           !fs::exists(fs::symlink_status(d / "nowhere")) && fs::read_symlink(d / "to_dir") == "dir" &&
           fs::read_symlink(d / "to_null") == "/dev/null" && fs::read_symlink(d / "to_in") == "in.txt";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& d = folder();
    static const std::vector<std::string> words = {
        "compile",
        "decompile",
        "--help",
        "-",
        (d / "in.txt"),
        (d / "in.dat"),
        (d / "out.dat"),
        (d / "out.txt"),
        (d / "dir"),
        (d / "fifo"),
        (d / "dangling"),
        (d / "to_dir"),
        (d / "to_null"),
        (d / "to_in"),
        "/dev/null",
        "/dev/full",
        (d / "missing/x"),
        "/dev/zero",
        "",
        "compile",
    };
    // Up to four argument bytes, ended early by 0xFF; the rest is content.
    std::vector<std::string> args;
    std::size_t at = 0;
    while (at < size && args.size() < 4) {
        const std::uint8_t b = data[at++];
        if (b == 0xFF) break;
        args.push_back(words[b % words.size()]);
    }
    const std::string content(reinterpret_cast<const char*>(data) + at, size - at);
    std::ofstream(d / "in.txt", std::ios::binary | std::ios::trunc) << content;
    std::ofstream(d / "in.dat", std::ios::binary | std::ios::trunc) << content;
    std::ofstream(d / "out.dat", std::ios::binary | std::ios::trunc) << "old";
    std::ofstream(d / "out.txt", std::ios::binary | std::ios::trunc) << "old";

    // Small limits, so that inputs over them are within the fuzzer's reach.
    round_command::Limits limits;
    limits.text_bytes = 3000;
    limits.round_bytes = 400;
    std::ostringstream out, err;
    const int status = round_command::run(args, out, err, limits);
    if (status < 0 || status > 2) std::abort();
    if (status != 0 && err.str().empty()) std::abort();

    // The output named last is whole when the run succeeded, else as it was.
    const std::string last = args.empty() ? "" : args.back();
    const bool compile = args.size() == 3 && args[0] == "compile";
    if (last == (d / "out.dat").string() || last == (d / "out.txt").string()) {
        const std::string now = read_all(last);
        if (status != 0 && now != "old") std::abort();
        if (status == 0 && compile &&
            (now.size() != round_text::kFileSize ||
             !round_text::decode(std::vector<std::uint8_t>(now.begin(), now.end())).round))
            std::abort();
    }
    if (status == 0 && compile && last == "-" && out.str().size() != round_text::kFileSize) std::abort();
    if (!fixture_intact(d)) std::abort();
    for (const auto& e : fs::directory_iterator(d)) {
        if (e.path().extension() == ".tmp") std::abort();
    }
    return 0;
}
