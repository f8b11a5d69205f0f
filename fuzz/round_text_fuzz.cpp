// The round tool: any input is a text map or a round file, or is refused
// with a reason; whatever is accepted goes round the other form unchanged.
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "tools/round_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const round_text::ParseResult parsed = round_text::parse_text(text);
    if (parsed.round) {
        const std::vector<std::uint8_t> bytes = round_text::encode(*parsed.round);
        if (bytes.size() != round_text::kFileSize) std::abort();
        const round_text::DecodeResult back = round_text::decode(bytes);
        if (!back.round || round_text::encode(*back.round) != bytes) std::abort();
        const round_text::ParseResult again = round_text::parse_text(round_text::format_text(*parsed.round));
        if (!again.round || round_text::encode(*again.round) != bytes) std::abort();
    } else if (parsed.error.message.empty()) {
        std::abort();
    }

    const round_text::DecodeResult decoded = round_text::decode(std::span<const std::uint8_t>(data, size));
    if (decoded.round) {
        // Bytes after the round are ignored (with a note); the round itself
        // comes back byte for byte.
        if (size < round_text::kFileSize) std::abort();
        const std::vector<std::uint8_t> bytes = round_text::encode(*decoded.round);
        if (bytes != std::vector<std::uint8_t>(data, data + round_text::kFileSize)) std::abort();
        if (size > round_text::kFileSize && decoded.notes.empty()) std::abort();
    } else if (decoded.error.empty()) {
        std::abort();
    }
    return 0;
}
