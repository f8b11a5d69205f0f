#pragma once
// Graphics memory: two pages of four bit planes, the page selects and the
// graphic charger that stands between the CPU and the planes.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace pc98 {

constexpr int kPlaneBytes = 32000;
constexpr int kPlanes = 4;
constexpr int kPages = 2;
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 400;
constexpr int kBytesPerRow = 80;
// Rows are stamped in bands too, so that a reader passes over still ones.
constexpr int kRowsPerBand = 8;
constexpr int kBands = kScreenHeight / kRowsPerBand;
static_assert(kScreenHeight % kRowsPerBand == 0);

// Segment of each plane in the CPU's address space, plane 0 first.
constexpr std::array<std::uint16_t, kPlanes> kPlaneSegments = {0xA800, 0xB000, 0xB800, 0xE000};

// Plane index for a segment, or -1 when the segment is not plane memory.
constexpr int plane_of_segment(std::uint16_t segment) {
    switch (segment) {
        case 0xA800: return 0;
        case 0xB000: return 1;
        case 0xB800: return 2;
        case 0xE000: return 3;
        default: return -1;
    }
}
static_assert(plane_of_segment(kPlaneSegments[0]) == 0 && plane_of_segment(kPlaneSegments[1]) == 1 &&
              plane_of_segment(kPlaneSegments[2]) == 2 && plane_of_segment(kPlaneSegments[3]) == 3);

class GraphicsMemory {
public:
    using Plane = std::array<std::uint8_t, kPlaneBytes>;

    GraphicsMemory();

    void reset();

    // CPU accesses through a plane segment: they go to the drawing page and,
    // while the charger is on, through it. Offsets past the plane's 32000
    // bytes read 0 and ignore writes. Defined here, as the game's drawing
    // goes through them a byte at a time.
    std::uint8_t read(int plane, std::uint32_t offset) const {
        if (plane < 0 || plane >= kPlanes || offset >= kPlaneBytes) return 0;
        return drawing_[plane][offset];
    }
    void write(int plane, std::uint32_t offset, std::uint8_t value) {
        if (plane < 0 || plane >= kPlanes || offset >= kPlaneBytes) return;
        if (charger_on()) {
            write_through_charger(offset, value);
            return;
        }
        std::uint8_t& b = drawing_[plane][offset];
        if (b != value) {
            b = value;
            changed(drawing_page_, offset);
        }
    }

    // `count` (up to 4) bytes of `bytes`, low byte first, as the CPU stores
    // a word or a double word: the same as that many writes at offset,
    // offset + 1, ..., the offset wrapping past FFFFh as the CPU's does.
    void write_bytes(int plane, std::uint16_t offset, std::uint32_t bytes, int count) {
        if (plane < 0 || plane >= kPlanes) return;
        // The game's words and double words lie within a row: all their
        // bytes at once, stamped as their writes one by one would be.
        if (offset < kPlaneBytes && offset % kBytesPerRow + count <= kBytesPerRow) {
            if (count == 2) return write_in_row(plane, offset, static_cast<std::uint16_t>(bytes));
            if (count == 4) return write_in_row(plane, offset, bytes);
        }
        if (charger_on()) {
            for (int i = 0; i < count; ++i) {
                const auto at = static_cast<std::uint16_t>(offset + i);
                if (at < kPlaneBytes) write_through_charger(at, static_cast<std::uint8_t>(bytes >> (8 * i)));
            }
            return;
        }
        // Held here: a store to the planes could be a store to any member.
        std::uint8_t* const p = drawing_[plane].data();
        std::uint64_t* const rows = row_generation_[drawing_page_].data();
        std::uint64_t* const bands = band_generation_[drawing_page_].data();
        std::uint64_t g = generation_;
        for (int i = 0; i < count; ++i) {
            const auto at = static_cast<std::uint16_t>(offset + i);
            const auto v = static_cast<std::uint8_t>(bytes >> (8 * i));
            if (at >= kPlaneBytes || p[at] == v) continue;
            p[at] = v;
            rows[at / kBytesPerRow] = ++g;
            bands[at / (kBytesPerRow * kRowsPerBand)] = g;
        }
        if (g != generation_) {
            generation_ = g;
            page_generation_[drawing_page_] = g;
        }
    }

    void select_display_page(std::uint8_t v) { display_page_ = v & 1; }
    void select_drawing_page(std::uint8_t v) {
        drawing_page_ = v & 1;
        drawing_ = (*pages_)[drawing_page_].data();
    }
    int display_page() const { return display_page_; }
    int drawing_page() const { return drawing_page_; }

    // Port 7Ch: bit 7 on, bit 6 read-modify-write (else tile write), bits
    // 0-3 disable planes 0-3. Writing it restarts the tile register cycle.
    void write_charger_mode(std::uint8_t v);
    // Port 7Eh: the tile registers, plane 0, 1, 2, 3 in turn.
    void write_charger_tile(std::uint8_t v);
    std::uint8_t charger_mode() const { return charger_mode_; }
    std::uint8_t charger_tile(int plane) const { return tiles_[plane]; }
    bool charger_on() const { return (charger_mode_ & 0x80) != 0; }

    // Direct views for tests, screenshots and the window. Taking the
    // writable view counts as a change of its whole page, at the moment it
    // is taken (so write through it then, not after a later reset).
    const Plane& plane(int page, int index) const { return (*pages_)[page][index]; }
    Plane& plane(int page, int index);
    // Colour 0-15 of one pixel of a page.
    std::uint8_t pixel(int page, int x, int y) const;

    // Change tracking, so that a reader looks again only where something
    // changed. Every write that changes a byte of the planes advances the
    // generation by one and stamps its page and row with it; a write of the
    // byte already there changes nothing. A reader keeps the generation it
    // last saw and looks at the rows stamped later. Stamps only grow, across
    // resets too (a reset stamps everything). Which page is shown is not a
    // change of the planes: readers of the shown page watch display_page().
    std::uint64_t generation() const { return generation_; }
    std::uint64_t page_generation(int page) const { return page_generation_[page & 1]; }
    std::uint64_t row_generation(int page, int y) const { return row_generation_[page & 1][y]; }
    // The latest stamp of the rows of band b (rows 8b to 8b + 7).
    std::uint64_t band_generation(int page, int b) const { return band_generation_[page & 1][b]; }

private:
    void write_through_charger(std::uint32_t offset, std::uint8_t value);

    // A word of 2 or 4 bytes at offset, all in one row of the drawing page.
    template <typename Word>
    void write_in_row(int plane, std::uint16_t offset, Word value) {
        static_assert(std::endian::native == std::endian::little, "a word's low byte is its first");
        Word differ = 0;
        if (!charger_on()) {
            std::uint8_t* const p = drawing_[plane].data() + offset;
            Word old;
            std::memcpy(&old, p, sizeof old);
            differ = static_cast<Word>(old ^ value);
            if (differ == 0) return;
            std::memcpy(p, &value, sizeof value);
        } else {
            // As write_through_charger, every byte of the word at once. Held
            // here: a store to the planes could be a store to any member.
            const std::uint8_t mode = charger_mode_;
            const std::array<std::uint32_t, kPlanes> tiles = tile_words_;
            Plane* const page = drawing_;
            const auto all = static_cast<Word>(~Word{0});
            const Word bits = (mode & 0x40) != 0 ? value : all;
            // Every bit written (a tile write, or all ones as a clear writes):
            // an enabled plane takes its tile whole.
            const bool whole = bits == all;
            const auto blend = [&](int i) {
                if (((mode >> i) & 1) != 0) return;
                std::uint8_t* const p = page[i].data() + offset;
                Word b;
                std::memcpy(&b, p, sizeof b);
                const auto tile = static_cast<Word>(tiles[static_cast<std::size_t>(i)]);
                const auto now = whole ? tile : static_cast<Word>((b & ~bits) | (tile & bits));
                differ = static_cast<Word>(differ | (now ^ b));
                std::memcpy(p, &now, sizeof now);
            };
            static_assert(kPlanes == 4);
            blend(0);
            blend(1);
            blend(2);
            blend(3);
            if (differ == 0) return;
        }
        // One step of the generation for each byte that changed (a byte's
        // top bit set for each, summed into the top byte); the row and its
        // band end with the last.
        const auto d = static_cast<std::uint32_t>(differ);
        const std::uint32_t changed = ((((d & 0x7F7F7F7Fu) + 0x7F7F7F7Fu) | d) & 0x80808080u) >> 7;
        generation_ += (changed * 0x01010101u) >> 24;
        page_generation_[drawing_page_] = generation_;
        row_generation_[drawing_page_][offset / kBytesPerRow] = generation_;
        band_generation_[drawing_page_][offset / (kBytesPerRow * kRowsPerBand)] = generation_;
    }
    void changed(int page, std::uint32_t offset) {
        ++generation_;
        page_generation_[page] = generation_;
        row_generation_[page][offset / kBytesPerRow] = generation_;
        band_generation_[page][offset / (kBytesPerRow * kRowsPerBand)] = generation_;
    }
    void changed_all(int page);

    using Pages = std::array<std::array<Plane, kPlanes>, kPages>;
    struct Free {
        void operator()(Pages* p) const { std::free(p); }
    };
    // Zeroed by the system when asked for and touched only where written, so
    // a process that never draws (--version, a refused run) never faults the
    // quarter megabyte in; a reset clears it only once it was written.
    std::unique_ptr<Pages, Free> pages_;
    Plane* drawing_ = nullptr;   // the drawing page's planes
    std::uint64_t zero_at_ = 0;  // the generation at which every plane byte was 0
    std::uint64_t generation_ = 0;
    std::array<std::uint64_t, kPages> page_generation_{};
    std::array<std::array<std::uint64_t, kScreenHeight>, kPages> row_generation_{};
    std::array<std::array<std::uint64_t, kBands>, kPages> band_generation_{};
    int display_page_ = 0;
    int drawing_page_ = 0;
    std::uint8_t charger_mode_ = 0;
    std::array<std::uint8_t, kPlanes> tiles_{};
    std::array<std::uint32_t, kPlanes> tile_words_{};  // each tile in every byte of a double word
    int tile_index_ = 0;
};

}  // namespace pc98
