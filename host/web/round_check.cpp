#include "host/web/round_check.h"

#include <algorithm>

#include "tools/round_text.h"

namespace host::web {

std::string round_file_problem(const std::vector<std::uint8_t>& bytes) {
    // The game's own rule: the magic, then the whole body, or nothing of it.
    const auto* magic = reinterpret_cast<const std::uint8_t*>(round_text::kMagic);
    if (bytes.size() < round_text::kMagicSize || !std::equal(magic, magic + round_text::kMagicSize, bytes.begin())) {
        return "it is not a round file (it does not begin as one)";
    }
    if (bytes.size() < round_text::kFileSize) {
        return "the round file is cut short (" + std::to_string(bytes.size()) + " of " +
               std::to_string(round_text::kFileSize) + " bytes)";
    }
    return "";
}

}  // namespace host::web
