// Round files played: whatever loads can be drawn, placed and shuffled.
// Slow by nature (every input draws the whole screen, one in four flies
// drops); the reading itself is load_round's target.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "machine/machine.h"
#include "src/app/options.h"
#include "src/board/board.h"
#include "src/board/round.h"
#include "src/match/setup.h"
#include "src/platform/clib.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto files = std::make_shared<pc98::MemoryFileStore>();
    files->put("fuzz.dat", std::vector<std::uint8_t>(data, data + size));
    pc98::machine().reset();
    pc98::machine().set_file_store(files);

    const gloobix::BoardBitmap bitmap_before = gloobix::board_bitmap;
    gloobix::StartRecord starts_before[4];
    std::memcpy(starts_before, gloobix::start_records, sizeof starts_before);

    const std::int16_t r = gloobix::load_round("fuzz.dat");
    if (r != gloobix::kRoundLoaded && r != gloobix::kRoundBadMagic) std::abort();
    if (r != gloobix::kRoundLoaded) {
        if (std::memcmp(&bitmap_before, &gloobix::board_bitmap, sizeof bitmap_before) != 0) std::abort();
        if (std::memcmp(starts_before, gloobix::start_records, sizeof starts_before) != 0) std::abort();
        return 0;
    }

    // The last bytes after the round choose the match's size, so that the
    // fuzzer reaches every player count and drop count.
    const std::uint8_t extra = size > gloobix::kRoundFileSize ? data[gloobix::kRoundFileSize] : 0;
    gloobix::player_count = static_cast<std::uint8_t>(2 + extra % 3);
    gloobix::drops_per_player = static_cast<std::uint8_t>(1 + (extra >> 2) % 16);
    platform::c_srand(extra);
    gloobix::place_drops();
    gloobix::draw_board();
    // Flights are slow to run; one input in four takes them, so the fuzzer
    // keeps its pace over the reading and drawing.
    if ((extra & 0xC0) == 0xC0) gloobix::shuffle_drops();
    return 0;
}
