#pragma once
// The DOS console as a host terminal shows it: Shift_JIS to UTF-8 and the
// PC-9801's escape sequences to their ANSI equivalents.
#include <cstdint>
#include <string>

namespace host {

class ConsoleTranslator {
public:
    // Bytes in, terminal text out; state carries across calls, so a sequence
    // or a double-byte character may be split between them.
    std::string feed(std::uint8_t b);
    // What a half-read character or sequence leaves when the stream ends.
    std::string finish();

private:
    std::string sequence(const std::string& body, char final_byte);

    enum class State { text, lead, esc, csi } state_ = State::text;
    std::uint8_t lead_ = 0;
    std::string params_;
};

// UTF-8 for one Shift_JIS double-byte character, U+FFFD for those it does not know.
std::string sjis_to_utf8(std::uint8_t lead, std::uint8_t trail);

// The whole stream at once.
std::string translate_console(const std::string& bytes);

}  // namespace host
