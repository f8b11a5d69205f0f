/*
 * Builds the quoted text piece by piece, stopping at the first piece that would pass the limit.
 */
#include "host/input/excerpt.h"

namespace host::input {

std::string excerpt(std::string_view text, std::size_t max) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::string piece;
        if (c >= 0x20 && c <= 0x7E && c != '\\') {
            piece = static_cast<char>(c);
        } else {
            piece = {'\\', 'x', hex[c >> 4], hex[c & 15]};
        }
        // An escape is never split: with 38 characters out and max 40, a newline's four do not
        // fit. The dots come on top of max.
        if (out.size() + piece.size() > max) return out + "...";
        out += piece;
    }
    return out;
}

}  // namespace host::input
