// Round files: any file is loaded whole or refused with the round in force
// left as it was, and what loads is the file's bitmap and start records,
// byte for byte. Nothing is drawn: drawing the screen costs a hundred times
// the reading, and even one input in eight drawing became most of the
// corpus. Drawing, placing and flying are play_round's target.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "machine/machine.h"
#include "src/board/round.h"

namespace {

constexpr char kMagic[] = "GLOOBROUNDDATA\x1A";
constexpr std::size_t kMagicSize = 15;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto files = std::make_shared<pc98::MemoryFileStore>();
    static const bool ready = [] {
        pc98::machine().reset();
        pc98::machine().set_file_store(files);
        return true;
    }();
    (void)ready;
    files->put("fuzz.dat", std::vector<std::uint8_t>(data, data + size));

    // A round in force that no input can match, so that a change is seen.
    std::memset(&gloobix::board_bitmap, 0x5A, sizeof gloobix::board_bitmap);
    for (auto& s : gloobix::start_records) s = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    const gloobix::BoardBitmap bitmap_before = gloobix::board_bitmap;
    gloobix::StartRecord starts_before[4];
    std::memcpy(starts_before, gloobix::start_records, sizeof starts_before);

    bool whole = size >= gloobix::kRoundFileSize && std::memcmp(data, kMagic, kMagicSize) == 0;
    // A start cell off the playfield (after the +1, in 8 bits) makes a bad round.
    for (std::size_t p = 0; whole && p < 4; ++p) {
        const std::uint8_t* rec = data + kMagicSize + sizeof gloobix::board_bitmap + 5 * p;
        const int x = static_cast<std::uint8_t>(rec[0] + 1), y = static_cast<std::uint8_t>(rec[1] + 1);
        whole = x >= 1 && x <= gloobix::kBoardColumns && y >= 1 && y <= gloobix::kBoardRows;
    }
    const std::int16_t r = gloobix::load_round("fuzz.dat");
    if (r != (whole ? gloobix::kRoundLoaded : gloobix::kRoundBadMagic)) std::abort();
    if (r != gloobix::kRoundLoaded) {
        if (std::memcmp(&bitmap_before, &gloobix::board_bitmap, sizeof bitmap_before) != 0) std::abort();
        if (std::memcmp(starts_before, gloobix::start_records, sizeof starts_before) != 0) std::abort();
        return 0;
    }
    if (std::memcmp(&gloobix::board_bitmap, data + kMagicSize, sizeof gloobix::board_bitmap) != 0) std::abort();
    const std::uint8_t* rec = data + kMagicSize + sizeof gloobix::board_bitmap;
    for (const gloobix::StartRecord& s : gloobix::start_records) {
        if (s.cell_x != static_cast<std::uint8_t>(rec[0] + 1) || s.cell_y != static_cast<std::uint8_t>(rec[1] + 1) ||
            s.blue != rec[2] || s.red != rec[3] || s.green != rec[4])
            std::abort();
        rec += 5;
    }
    for (int c = 0; c < gloobix::kBoardColumns; ++c) {
        for (int row = 0; row < gloobix::kBoardRows; ++row) {
            const std::uint8_t byte = data[kMagicSize + row * gloobix::kBitmapRowBytes + c / 8];
            if (gloobix::board_wall(gloobix::board_bitmap, c, row) != ((byte >> (7 - c % 8) & 1) != 0)) std::abort();
        }
    }
    // What loads starts on the playfield: a start cell off it is a bad round.
    for (const gloobix::StartRecord& s : gloobix::start_records) {
        if (s.cell_x < 1 || s.cell_x > gloobix::kBoardColumns) std::abort();
        if (s.cell_y < 1 || s.cell_y > gloobix::kBoardRows) std::abort();
    }
    return 0;
}
