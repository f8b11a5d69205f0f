// gloobix-round: turns text maps into round files and back.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tools/round_text.h"

namespace {

constexpr int kRejected = 1;
constexpr int kUsage = 2;

int usage() {
    std::cerr << "usage: gloobix-round compile MAP.txt OUT.dat\n"
                 "       gloobix-round decompile IN.dat [OUT.txt|-]\n";
    return kUsage;
}

std::optional<std::string> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return data;
}

bool write_file(const std::string& path, const void* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    return static_cast<bool>(out);
}

int compile(const std::string& in_path, const std::string& out_path) {
    const auto text = read_file(in_path);
    if (!text) {
        std::cerr << in_path << ": cannot be read\n";
        return kRejected;
    }
    const auto parsed = round_text::parse_text(*text);
    if (!parsed.round) {
        std::cerr << in_path << ":" << parsed.error.line << ":" << parsed.error.column << ": " << parsed.error.message
                  << "\n";
        return kRejected;
    }
    const auto bytes = round_text::encode(*parsed.round);
    if (!write_file(out_path, bytes.data(), bytes.size())) {
        std::cerr << out_path << ": cannot be written\n";
        return kRejected;
    }
    return 0;
}

int decompile(const std::string& in_path, const std::string& out_path) {
    const auto data = read_file(in_path);
    if (!data) {
        std::cerr << in_path << ": cannot be read\n";
        return kRejected;
    }
    const std::vector<std::uint8_t> bytes(data->begin(), data->end());
    const auto decoded = round_text::decode(bytes);
    for (const auto& note : decoded.notes) std::cerr << in_path << ": note: " << note << "\n";
    if (!decoded.round) {
        std::cerr << in_path << ": " << decoded.error << "\n";
        return kRejected;
    }
    const std::string text = round_text::format_text(*decoded.round);
    if (out_path == "-") {
        std::cout << text;
        std::cout.flush();
        return std::cout ? 0 : kRejected;
    }
    if (!write_file(out_path, text.data(), text.size())) {
        std::cerr << out_path << ": cannot be written\n";
        return kRejected;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "compile") return compile(args[1], args[2]);
    if ((args.size() == 2 || args.size() == 3) && args[0] == "decompile")
        return decompile(args[1], args.size() == 3 ? args[2] : "-");
    return usage();
}
