#include "src/app/options.h"

#include <cstring>

namespace gloobix {

std::uint8_t player_count = 2;
std::uint8_t drops_per_player = 3;
char round_name[kRoundNameSize] = "";

namespace {

// As atoi reads it: blanks, one sign, digits up to the first non-digit.
// The value wraps as a 32-bit int would, so only its low 8 bits matter.
std::uint8_t read_number_low_byte(const char* s) {
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\v' || *s == '\f' || *s == '\r') ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    std::uint32_t value = 0;
    while (*s >= '0' && *s <= '9') value = value * 10u + static_cast<std::uint32_t>(*s++ - '0');
    if (negative) value = 0u - value;
    return static_cast<std::uint8_t>(value);
}

// A name that would not fit with its ".dat" is refused whole: a cut name
// would open some other file, and the built-in round is the safer outcome.
void set_round_name(const char* value) {
    const std::size_t len = std::strlen(value);
    const bool has_dot = std::strchr(value, '.') != nullptr;
    const std::size_t needed = len + (has_dot ? 0 : 4);
    if (needed > kRoundNameSize - 1) return;
    std::memcpy(round_name, value, len + 1);
    if (!has_dot) std::strcat(round_name, ".dat");
}

}  // namespace

void parse_options(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] != '-' && arg[0] != '/') continue;
        const char letter = arg[1];
        const char* value = arg + 2;
        switch (letter) {
            case 'P':
            case 'p': {
                const std::uint8_t n = read_number_low_byte(value);
                if (n >= 2 && n <= 4) player_count = n;
                break;
            }
            case 'D':
            case 'd': {
                const std::uint8_t n = read_number_low_byte(value);
                if (n >= 1 && n <= 16) drops_per_player = n;
                break;
            }
            case 'R':
            case 'r': set_round_name(value); break;
            default: break;  // includes a lone '-' or '/', whose second character is the NUL
        }
    }
}

}  // namespace gloobix
