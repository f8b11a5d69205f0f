#include "machine/graphics_memory.h"

#include <algorithm>
#include <new>

namespace pc98 {

GraphicsMemory::GraphicsMemory() : pages_(static_cast<Pages*>(std::calloc(1, sizeof(Pages)))) {
    if (!pages_) throw std::bad_alloc();
    drawing_ = (*pages_)[0].data();
}

void GraphicsMemory::reset() {
    settle();
    // Every change of a byte advances the generation, so none since the last
    // clear leaves the planes as they were.
    if (generation_ != zero_at_) {
        for (auto& page : *pages_) {
            for (auto& p : page) p.fill(0);
        }
    }
    display_page_ = drawing_page_ = 0;
    drawing_ = (*pages_)[0].data();
    drawing_stamps_ = &stamps_[0];
    charger_mode_ = 0;
    tiles_.fill(0);
    tile_words_.fill(0);
    tile_index_ = 0;
    for (int page = 0; page < kPages; ++page) changed_all(page);
    zero_at_ = generation_;
}

void GraphicsMemory::changed_all(int page) {
    ++generation_;
    Stamps& at = stamps_[static_cast<std::size_t>(page)];
    at.page = generation_;
    at.rows.fill(generation_);
    at.bands.fill(generation_);
}

GraphicsMemory::Plane& GraphicsMemory::plane(int page, int index) {
    settle();
    changed_all(page);
    return (*pages_)[page][index];
}

std::uint8_t GraphicsMemory::read_settled(int plane, std::uint32_t offset) const {
    settle();
    if (plane < 0 || plane >= kPlanes || offset >= kPlaneBytes) return 0;
    return drawing_[plane][offset];
}

void GraphicsMemory::settle_run() const {
    const unsigned begin = run_begin_, end = run_end_;
    run_begin_ = run_end_ = kNoRun;
    read_limit_ = kPlaneBytes;
    // Every enabled plane takes its tile; a byte offset counts one step if
    // any plane's byte there changed, and a row is stamped with the step of
    // its last change, as the words written one by one would leave them.
    std::array<bool, kPlanes> on{};
    std::array<std::uint64_t, kPlanes> tile{};
    for (std::size_t i = 0; i < kPlanes; ++i) {
        on[i] = ((charger_mode_ >> i) & 1) == 0;
        tile[i] = tiles_[i] * 0x0101010101010101u;
    }
    Plane* const page = drawing_;
    Stamps& at = *drawing_stamps_;
    std::uint64_t g = generation_;
    constexpr unsigned kWords = kBytesPerRow / 8;
    for (unsigned row = begin / kBytesPerRow; row * kBytesPerRow < end; ++row) {
        const unsigned first = row * kBytesPerRow;
        const unsigned from = std::max(begin, first), to = std::min(end, first + kBytesPerRow);
        std::uint64_t steps = 0;
        if (from == first && to == first + kBytesPerRow) {
            // A whole row, eight bytes at a time.
            std::array<std::uint64_t, kWords> differ{};
            for (std::size_t i = 0; i < kPlanes; ++i) {
                if (!on[i]) continue;
                std::uint8_t* const p = page[i].data() + first;
                for (unsigned k = 0; k < kWords; ++k) {
                    std::uint64_t b;
                    std::memcpy(&b, p + 8 * k, sizeof b);
                    differ[k] |= b ^ tile[i];
                    std::memcpy(p + 8 * k, &tile[i], sizeof b);
                }
            }
            for (const std::uint64_t d : differ) {
                // A byte's top bit set for each that changed, summed into the top byte.
                const std::uint64_t top = (((d & 0x7F7F7F7F7F7F7F7Fu) + 0x7F7F7F7F7F7F7F7Fu) | d) & 0x8080808080808080u;
                steps += ((top >> 7) * 0x0101010101010101u) >> 56;
            }
        } else {
            for (unsigned off = from; off < to; ++off) {
                unsigned differ = 0;
                for (std::size_t i = 0; i < kPlanes; ++i) {
                    if (!on[i]) continue;
                    const auto t = static_cast<std::uint8_t>(tile[i]);
                    differ |= page[i][off] ^ t;
                    page[i][off] = t;
                }
                steps += differ != 0;
            }
        }
        if (steps == 0) continue;
        g += steps;
        at.page = g;
        at.rows[row] = g;
        at.bands[row / kRowsPerBand] = g;
    }
    generation_ = g;
}

template <typename Word>
void GraphicsMemory::write_charger_word(unsigned row, std::uint16_t offset, Word value) {
    settle();
    const unsigned mode = charger_mode_;
    if ((mode & 0x40) == 0 || value == static_cast<Word>(~Word{0})) {
        run_begin_ = offset;
        run_end_ = static_cast<std::uint16_t>(offset + sizeof(Word));
        read_limit_ = 0;
        return;
    }
    // As write_through_charger, every byte of the word at once: each plane
    // keeps its bits outside `value` and takes its tile's within; a disabled
    // plane takes none.
    Word differ = 0;
    for (std::size_t i = 0; i < kPlanes; ++i) {
        if (((mode >> i) & 1) != 0) continue;
        std::uint8_t* const p = drawing_[i].data() + offset;
        Word b;
        std::memcpy(&b, p, sizeof b);
        const auto tile = static_cast<Word>(tile_words_[i]);
        const auto now = static_cast<Word>((b & ~value) | (tile & value));
        differ = static_cast<Word>(differ | (now ^ b));
        std::memcpy(p, &now, sizeof now);
    }
    if (differ != 0) stamp_row(row, differ);
}
template void GraphicsMemory::write_charger_word(unsigned, std::uint16_t, std::uint16_t);
template void GraphicsMemory::write_charger_word(unsigned, std::uint16_t, std::uint32_t);

void GraphicsMemory::write_through_charger(std::uint32_t offset, std::uint8_t value) {
    settle();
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
    if (differ != 0) changed(offset);
}

void GraphicsMemory::write_apart(int plane, std::uint16_t offset, std::uint32_t bytes, int count) {
    if (plane < 0 || plane >= kPlanes) return;
    settle();
    if (charger_on()) {
        for (int i = 0; i < count; ++i) {
            const auto at = static_cast<std::uint16_t>(offset + i);
            if (at < kPlaneBytes) write_through_charger(at, static_cast<std::uint8_t>(bytes >> (8 * i)));
        }
        return;
    }
    std::uint8_t* const p = drawing_[plane].data();
    for (int i = 0; i < count; ++i) {
        const auto at = static_cast<std::uint16_t>(offset + i);
        const auto v = static_cast<std::uint8_t>(bytes >> (8 * i));
        if (at >= kPlaneBytes || p[at] == v) continue;
        p[at] = v;
        changed(at);
    }
}

void GraphicsMemory::write_charger_mode(std::uint8_t v) {
    settle();
    charger_mode_ = v;
    tile_index_ = 0;
}

void GraphicsMemory::write_charger_tile(std::uint8_t v) {
    settle();
    tiles_[tile_index_] = v;
    tile_words_[tile_index_] = v * 0x01010101u;
    tile_index_ = (tile_index_ + 1) % kPlanes;
}

std::uint8_t GraphicsMemory::pixel(int page, int x, int y) const {
    settle();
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
