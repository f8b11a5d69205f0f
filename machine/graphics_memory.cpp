#include "machine/graphics_memory.h"

#include <new>

namespace pc98 {

GraphicsMemory::GraphicsMemory() : pages_(static_cast<Pages*>(std::calloc(1, sizeof(Pages)))) {
    if (!pages_) throw std::bad_alloc();
    drawing_ = (*pages_)[0].data();
}

void GraphicsMemory::reset() {
    // Every change of a byte advances the generation, so none since the last
    // clear leaves the planes as they were.
    if (generation_ != zero_at_) {
        for (auto& page : *pages_) {
            for (auto& p : page) p.fill(0);
        }
    }
    display_page_ = drawing_page_ = 0;
    drawing_ = (*pages_)[0].data();
    charger_mode_ = 0;
    tiles_.fill(0);
    tile_words_.fill(0);
    tile_index_ = 0;
    for (int page = 0; page < kPages; ++page) changed_all(page);
    zero_at_ = generation_;
}

void GraphicsMemory::changed_all(int page) {
    ++generation_;
    page_generation_[page] = generation_;
    row_generation_[page].fill(generation_);
    band_generation_[page].fill(generation_);
}

GraphicsMemory::Plane& GraphicsMemory::plane(int page, int index) {
    changed_all(page);
    return (*pages_)[page][index];
}

void GraphicsMemory::write_through_charger(std::uint32_t offset, std::uint8_t value) {
    Plane* const page = drawing_;
    // With the charger on, a write to any plane lands on every enabled
    // plane: tile write replaces the byte with the tile, read-modify-write
    // sets the written bits to the tile's bits and keeps the others. Both
    // are the same blend, over all bits or the written ones; a disabled
    // plane blends none.
    const std::uint8_t bits = (charger_mode_ & 0x40) != 0 ? value : 0xFF;
    std::uint8_t differ = 0;
    const auto blend = [&](int i) {
        const std::uint8_t w = (charger_mode_ >> i) & 1 ? 0 : bits;
        std::uint8_t& b = page[i][offset];
        const auto now = static_cast<std::uint8_t>((b & ~w) | (tiles_[i] & w));
        differ = static_cast<std::uint8_t>(differ | (now ^ b));
        b = now;
    };
    static_assert(kPlanes == 4);
    blend(0);
    blend(1);
    blend(2);
    blend(3);
    if (differ != 0) changed(drawing_page_, offset);
}

void GraphicsMemory::write_charger_mode(std::uint8_t v) {
    charger_mode_ = v;
    tile_index_ = 0;
}

void GraphicsMemory::write_charger_tile(std::uint8_t v) {
    tiles_[tile_index_] = v;
    tile_words_[tile_index_] = v * 0x01010101u;
    tile_index_ = (tile_index_ + 1) % kPlanes;
}

std::uint8_t GraphicsMemory::pixel(int page, int x, int y) const {
    if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) return 0;
    const int off = y * kBytesPerRow + x / 8;
    const int bit = 7 - x % 8;
    std::uint8_t c = 0;
    for (int i = 0; i < kPlanes; ++i) {
        c |= static_cast<std::uint8_t>((((*pages_)[page][i][off] >> bit) & 1) << i);
    }
    return c;
}

}  // namespace pc98
