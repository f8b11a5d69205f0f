/*
 * Puts the bytes before the game's own loader as a file in memory and, only if it refuses them,
 * works out the reason with checks of its own.
 */
#include "host/web/round_check.h"

#include <algorithm>
#include <memory>

#include "machine/machine.h"
#include "src/board/round.h"
#include "tools/round_text.h"

namespace host::web {

std::string round_file_problem(const std::vector<std::uint8_t>& bytes) {
    pc98::Machine& m = pc98::machine();
    m.reset();
    auto files = std::make_shared<pc98::MemoryFileStore>();
    files->put("picked.dat", bytes);
    m.set_file_store(files);
    const std::int16_t answer = gloobix::load_round("picked.dat");
    m.set_file_store(nullptr);
    if (answer == gloobix::kRoundLoaded) return "";

    // The loader's answer is one code for all of these; the words tell them apart.
    const auto* magic = reinterpret_cast<const std::uint8_t*>(round_text::kMagic);
    // The size is tested first, as the comparison reads kMagicSize bytes.
    if (bytes.size() < round_text::kMagicSize || !std::equal(magic, magic + round_text::kMagicSize, bytes.begin())) {
        return "it is not a round file (it does not begin as one)";
    }
    if (bytes.size() < round_text::kFileSize) {
        return "the round file is cut short (" + std::to_string(bytes.size()) + " of " +
               std::to_string(round_text::kFileSize) + " bytes)";
    }
    // Reached by elimination: the beginning and the length are right, yet the loader refused the
    // file.
    return "a start cell of the round lies off the playfield";
}

}  // namespace host::web
