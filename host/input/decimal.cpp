/*
 * Reads unsigned decimal text under a caller's limit, refusing signs, spaces and empty text.
 */
#include "host/input/decimal.h"

namespace host::input {

std::optional<std::uint64_t> parse_decimal(const std::string& s, std::uint64_t max) {
    // Nineteen nines still fit in 64 bits, so v cannot wrap before it is compared with max.
    if (s.empty() || s.size() > 19) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (v > max) return std::nullopt;
    return v;
}

}  // namespace host::input
