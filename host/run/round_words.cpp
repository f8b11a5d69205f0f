#include "host/run/round_words.h"

#include <algorithm>

#include "host/input/excerpt.h"
#include "src/board/round.h"

namespace host {

std::string round_refusal(const std::uint8_t* head, std::size_t n) {
    // The game's own test, seen from outside: it takes a round only when
    // the file starts with the magic, holds the whole record and has every
    // start cell on the playfield.
    n = std::min<std::size_t>(n, gloobix::kRoundFileSize);
    const auto* magic = reinterpret_cast<const std::uint8_t*>(gloobix::kRoundMagic);
    const std::size_t compared = std::min<std::size_t>(n, gloobix::kRoundMagicSize);
    if (!std::equal(magic, magic + compared, head)) return "does not start as a round file does";
    if (n < gloobix::kRoundFileSize) {
        return "is shorter than a round file (" + std::to_string(gloobix::kRoundFileSize) + " bytes)";
    }
    // Each start record's cell, counted from the playfield's first, must
    // lie on the playfield.
    const std::size_t records = gloobix::kRoundMagicSize + sizeof(gloobix::BoardBitmap);
    for (int k = 0; k < 4; ++k) {
        const std::uint8_t* rec = head + records + 5 * k;
        const int x = static_cast<std::uint8_t>(rec[0] + 1);
        const int y = static_cast<std::uint8_t>(rec[1] + 1);
        if (x < 1 || x > gloobix::kBoardColumns || y < 1 || y > gloobix::kBoardRows) {
            return "puts player " + std::to_string(k + 1) + "'s start cell off the playfield";
        }
    }
    return "";
}

std::string refused_round_note(const std::string& name, const std::uint8_t* head, std::size_t n) {
    const std::string why = round_refusal(head, n);
    if (why.empty()) return "";
    return "gloobix: round " + input::excerpt(name, 100) + " " + why + "; the built-in field is played";
}

}  // namespace host
