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
    GraphicsMemory(const GraphicsMemory&) = delete;
    GraphicsMemory& operator=(const GraphicsMemory&) = delete;

    void reset();

    // CPU accesses through a plane segment: they go to the drawing page and,
    // while the charger is on, through it. Offsets past the plane's 32000
    // bytes read 0 and ignore writes. Defined here, as the game's drawing
    // goes through them a byte at a time.
    std::uint8_t read(int plane, std::uint32_t offset) const {
        // read_limit_ is 0 while a run is held back (see below): one test for both.
        if (plane < 0 || plane >= kPlanes || offset >= read_limit_) return read_settled(plane, offset);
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
            changed(offset);
        }
    }

    // `count` (up to 4) bytes of `bytes`, low byte first, as the CPU stores
    // a word or a double word: the same as that many writes at offset,
    // offset + 1, ..., the offset wrapping past FFFFh as the CPU's does.
    void write_bytes(int plane, std::uint16_t offset, std::uint32_t bytes, int count) {
        // A clear's words through the charger join the run held back (which
        // may cross rows). The game's other words and double words lie within
        // a row: all their bytes at once, stamped as their writes one by one
        // would be. Kept small, so that the game's call into it needs no
        // frame of its own.
        if (charger_on() && offset == run_end_ && static_cast<unsigned>(plane) < unsigned{kPlanes} &&
            ((charger_mode_ & 0x40) == 0 || bytes == (count == 4 ? 0xFFFFFFFFu : 0xFFFFu)) &&
            offset + static_cast<unsigned>(count) <= unsigned{kPlaneBytes} && (count == 2 || count == 4)) {
            run_end_ = static_cast<std::uint16_t>(offset + count);
            return;
        }
        const unsigned row = offset / unsigned{kBytesPerRow};
        if (static_cast<unsigned>(plane) < unsigned{kPlanes} && offset < kPlaneBytes &&
            offset - row * kBytesPerRow + static_cast<unsigned>(count) <= unsigned{kBytesPerRow}) {
            if (count == 2) return write_in_row(plane, row, offset, static_cast<std::uint16_t>(bytes));
            if (count == 4) return write_in_row(plane, row, offset, bytes);
        }
        write_apart(plane, offset, bytes, count);
    }

    void select_display_page(std::uint8_t v) { display_page_ = v & 1; }
    void select_drawing_page(std::uint8_t v) {
        settle();
        drawing_page_ = v & 1;
        drawing_ = (*pages_)[drawing_page_].data();
        drawing_stamps_ = &stamps_[drawing_page_];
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
    // is taken (so write through it then, not after a later reset). A view
    // shows the words held back since it was taken only once something
    // settles them: take it again to look again.
    const Plane& plane(int page, int index) const {
        settle();
        return (*pages_)[page][index];
    }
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
    std::uint64_t generation() const {
        settle();
        return generation_;
    }
    std::uint64_t page_generation(int page) const {
        settle();
        return stamps_[page & 1].page;
    }
    std::uint64_t row_generation(int page, int y) const {
        settle();
        return stamps_[page & 1].rows[y];
    }
    // The latest stamp of the rows of band b (rows 8b to 8b + 7).
    std::uint64_t band_generation(int page, int b) const {
        settle();
        return stamps_[page & 1].bands[b];
    }
    // The same for every row and band of a page at once, for a reader that
    // passes over them all; valid until the planes are next written.
    const std::array<std::uint64_t, kScreenHeight>& row_generations(int page) const {
        settle();
        return stamps_[page & 1].rows;
    }
    const std::array<std::uint64_t, kBands>& band_generations(int page) const {
        settle();
        return stamps_[page & 1].bands;
    }

private:
    void write_through_charger(std::uint32_t offset, std::uint8_t value);
    std::uint8_t read_settled(int plane, std::uint32_t offset) const;

    // Words through the charger that write every bit (a tile write, or all
    // ones as a clear writes them), one after another, are held back as a
    // run [run_begin_, run_end_) of the drawing page and written a row at a
    // time when anything looks at the planes or changes what the run
    // means (the charger's mode or tiles, the drawing page), or when a word
    // does not follow it (kNoRun: none is held): the same bytes
    // and stamps, without a pass over the four planes for every word. Only
    // the stored form changes, so a const look may settle it.
    void settle() const {
        if (run_end_ != kNoRun) settle_run();
    }
    static constexpr std::uint16_t kNoRun = 0xFFFF;  // no word ends there
    void settle_run() const;

    // The bytes of write_bytes one by one.
    void write_apart(int plane, std::uint16_t offset, std::uint32_t bytes, int count);

    // A word of 2 or 4 bytes at offset, all in row `row` of the drawing page.
    template <typename Word>
    void write_in_row(int plane, unsigned row, std::uint16_t offset, Word value) {
        static_assert(std::endian::native == std::endian::little, "a word's low byte is its first");
        if (charger_on()) return write_charger_word(row, offset, value);
        std::uint8_t* const p = drawing_[plane].data() + offset;
        Word old;
        std::memcpy(&old, p, sizeof old);
        const auto differ = static_cast<Word>(old ^ value);
        if (differ == 0) return;
        std::memcpy(p, &value, sizeof value);
        stamp_row(row, differ);
    }
    // The same through the charger, starting a run or blending with the planes.
    template <typename Word>
    void write_charger_word(unsigned row, std::uint16_t offset, Word value);
    // One step of the generation for each byte of `differ` that is not 0;
    // the row and its band end with the last.
    template <typename Word>
    void stamp_row(unsigned row, Word differ) {
        std::uint64_t steps;
        if constexpr (sizeof(Word) == 2) {
            steps = unsigned{(differ & 0xFF) != 0} + unsigned{differ > 0xFF};
        } else {
            // A byte's top bit set for each that changed, summed into the top byte.
            const auto d = static_cast<std::uint32_t>(differ);
            steps = ((((((d & 0x7F7F7F7Fu) + 0x7F7F7F7Fu) | d) & 0x80808080u) >> 7) * 0x01010101u) >> 24;
        }
        const std::uint64_t g = generation_ + steps;
        Stamps& at = *drawing_stamps_;
        generation_ = g;
        at.page = g;
        at.rows[row] = g;
        at.bands[row / kRowsPerBand] = g;
    }
    // A byte of the drawing page changed.
    void changed(std::uint32_t offset) {
        const std::uint64_t g = ++generation_;
        Stamps& at = *drawing_stamps_;
        at.page = g;
        at.rows[offset / kBytesPerRow] = g;
        at.bands[offset / (kBytesPerRow * kRowsPerBand)] = g;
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
    mutable std::uint64_t generation_ = 0;
    mutable std::uint16_t run_begin_ = kNoRun, run_end_ = kNoRun;
    mutable std::uint32_t read_limit_ = kPlaneBytes;  // 0 while a run is held back
    // A page's stamps: the page's, its rows' and its bands'.
    struct Stamps {
        std::uint64_t page = 0;
        std::array<std::uint64_t, kScreenHeight> rows{};
        std::array<std::uint64_t, kBands> bands{};
    };
    std::array<Stamps, kPages> stamps_{};
    Stamps* drawing_stamps_ = &stamps_[0];  // the drawing page's; so the object is neither copied nor moved
    int display_page_ = 0;
    int drawing_page_ = 0;
    std::uint8_t charger_mode_ = 0;
    std::array<std::uint8_t, kPlanes> tiles_{};
    std::array<std::uint32_t, kPlanes> tile_words_{};  // each tile in every byte of a double word
    int tile_index_ = 0;
};

}  // namespace pc98
