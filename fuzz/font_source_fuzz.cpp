// The font builder's reader: any source gives a whole font or one fault
// with a line inside the source and a short, printable message.
#include <cstdlib>
#include <string_view>

#include "tools/font_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    const font_source::Built built = font_source::build(source);
    if (built.ok()) {
        if (built.image.size() != font_source::kImageSize) std::abort();
        if (built.image[0] != font_source::kWidth || built.image[1] != font_source::kHeight) std::abort();
        return 0;
    }
    if (!built.image.empty()) std::abort();
    const auto& f = built.failure;
    int lines = 1;
    for (char c : source) lines += c == '\n';
    if (f.line < 0 || f.line > lines) std::abort();
    if (f.message.size() > 160) std::abort();
    for (char c : f.message) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) std::abort();
    }
    return 0;
}
