/*
 * Keeps a copy of the displayed page's planes, palette and graphics switch, and finds what changed
 * in the planes since the last look. A full take copies everything; a refresh uses the graphics
 * memory's generation counts to pass over rows not written, then compares the bytes of the others,
 * so a row rewritten with equal bytes is not reported. The last generation and page seen carry
 * over from one refresh to the next. The rest turns plane bits into colour numbers through a
 * table, for single pixels, rows and the indexed picture.
 */
#include "host/media/shown_page.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "host/media/frame_rgba.h"

namespace host::media {

namespace {
// The words of a row must fit the 16-bit mask refresh builds; 640 pixels are 80 bytes, so ten
// words.
constexpr std::size_t kRowWords = pc98::kBytesPerRow / 8;
static_assert(pc98::kBytesPerRow % 8 == 0);

// memcpy reads at any alignment. The words are only compared for equality, so byte order does not
// matter.
std::uint64_t load_word(const std::uint8_t* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}
}  // namespace

ShownPage::ShownPage() = default;

ShownPage ShownPage::capture(const pc98::Machine& m) {
    ShownPage page;
    page.take(m);
    return page;
}

// Marks every row and word as changed and notes the generation and page, from which the next
// refresh goes on.
void ShownPage::take(const pc98::Machine& m) {
    const int page = m.gvram.display_page();
    for (int p = 0; p < pc98::kPlanes; ++p) planes_[static_cast<std::size_t>(p)] = m.gvram.plane(page, p);
    palette_ = m.palette.entries();
    graphics_shown_ = m.display.graphics_shown;
    seen_generation_ = m.gvram.generation();
    seen_page_ = page;
    changed_.set();
    changed_words_.fill(kEveryWord);
    first_changed_ = 0;
    last_changed_ = pc98::kScreenHeight - 1;
}

const ShownPage::Rows& ShownPage::refresh(const pc98::Machine& m) {
    // -2 stands for no earlier state to compare with: everything is taken and every row reported.
    if (seen_page_ == -2) {
        take(m);
        return changed_;
    }
    // An empty range, first past last, which stays so when no row differs.
    changed_.reset();
    first_changed_ = pc98::kScreenHeight;
    last_changed_ = -1;
    // Taken before the early return, as the returned rows tell nothing of palette or switch; a
    // caller must compare those itself, as ScaledPicture::draw does.
    take_display_state(m);
    const int page = m.gvram.display_page();
    const std::uint64_t generation = m.gvram.generation();
    // Generations tell of writes, not of differences between two pages, so after a page change
    // every row is compared.
    const bool every = page != seen_page_;
    if (!every && generation == seen_generation_) return changed_;
    const auto& rows = m.gvram.row_generations(page);
    const auto& bands = m.gvram.band_generations(page);
    std::array<const std::uint8_t*, pc98::kPlanes> from{};
    for (std::size_t p = 0; p < pc98::kPlanes; ++p) from[p] = m.gvram.plane(page, static_cast<int>(p)).data();
    const auto look_at = [&](int y) {
        // Compared a word of eight bytes at a time, so that a reader of
        // colours reads only the words that changed again.
        const auto off = static_cast<std::size_t>(y * pc98::kBytesPerRow);
        std::uint16_t words = 0;
#pragma GCC unroll 10
        for (std::size_t k = 0; k < kRowWords; ++k) {
            const std::size_t at = off + 8 * k;
            // Gathers the differing bits of all four planes; a change at x = 70 lies in byte 8, so
            // word 1, and sets mask bit 1.
            std::uint64_t differ = 0;
#pragma GCC unroll 4
            for (std::size_t p = 0; p < pc98::kPlanes; ++p)
                differ |= load_word(from[p] + at) ^ load_word(planes_[p].data() + at);
            words = static_cast<std::uint16_t>(words | (std::uint16_t{differ != 0} << k));
        }
        // The row's entry in changed_words_ keeps its older value here, so it holds only for rows
        // set in changed_.
        if (words == 0) return;
        changed_words_[static_cast<std::size_t>(y)] = words;
        for (std::size_t p = 0; p < pc98::kPlanes; ++p)
            std::memcpy(planes_[p].data() + off, from[p] + off, pc98::kBytesPerRow);
        changed_.set(static_cast<std::size_t>(y));
        first_changed_ = std::min(first_changed_, y);
        // Both loops below visit rows in ascending order, so the latest is also the greatest.
        last_changed_ = y;
    };
    if (every) {
        for (int y = 0; y < pc98::kScreenHeight; ++y) look_at(y);
    } else {
        const std::uint64_t seen = seen_generation_;
        for (std::size_t b = 0; b < pc98::kBands; ++b) {
            // Skipping a whole band relies on its generation being no older than that of any of
            // its rows.
            if (bands[b] <= seen) continue;
            for (std::size_t y = b * pc98::kRowsPerBand; y < (b + 1) * pc98::kRowsPerBand; ++y)
                if (rows[y] > seen) look_at(static_cast<int>(y));
        }
    }
    seen_generation_ = generation;
    seen_page_ = page;
    return changed_;
}

void ShownPage::take_display_state(const pc98::Machine& m) {
    palette_ = m.palette.entries();
    graphics_shown_ = m.display.graphics_shown;
}

// Copies plane bytes only; the change marks and the generation seen stay as they were, so
// ScaledPicture calls forget_refresh after its copies.
void ShownPage::copy_row(const ShownPage& from, int y) {
    const auto off = static_cast<std::size_t>(y * pc98::kBytesPerRow);
    for (std::size_t p = 0; p < pc98::kPlanes; ++p)
        std::memcpy(planes_[p].data() + off, from.planes_[p].data() + off, pc98::kBytesPerRow);
}

// Outside the screen the answer is colour 0. For x = 10 the byte is 1 and the nibble 2, so the
// eight colours are shifted right by 8.
int ShownPage::pixel(int x, int y) const {
    if (x < 0 || x >= pc98::kScreenWidth || y < 0 || y >= pc98::kScreenHeight) return 0;
    const auto off = static_cast<std::size_t>(y * pc98::kBytesPerRow + x / 8);
    return static_cast<int>(byte_colours(planes_[0][off], planes_[1][off], planes_[2][off], planes_[3][off]) >>
                            (4 * (x % 8))) &
           15;
}

// Takes the low four bits of c, one to each plane, and ignores points outside the screen. The row
// is not marked as changed.
void ShownPage::set_pixel(int x, int y, int c) {
    if (x < 0 || x >= pc98::kScreenWidth || y < 0 || y >= pc98::kScreenHeight) return;
    const auto off = static_cast<std::size_t>(y * pc98::kBytesPerRow + x / 8);
    const auto bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
    for (std::size_t p = 0; p < pc98::kPlanes; ++p) {
        std::uint8_t& b = planes_[p][off];
        b = static_cast<std::uint8_t>(((c >> p) & 1) ? (b | bit) : (b & ~bit));
    }
}

// True when every pixel has colour number 0, whatever the palette shows for it.
bool ShownPage::blank() const {
    return std::all_of(planes_.begin(), planes_.end(), [](const pc98::GraphicsMemory::Plane& plane) {
        return std::all_of(plane.begin(), plane.end(), [](std::uint8_t b) { return b == 0; });
    });
}

// Scales palette levels by 17, so 15 becomes 255. The graphics switch is not looked at: the
// picture holds the planes even while to_xrgb would give black.
IndexedImage ShownPage::indexed() const {
    IndexedImage img;
    img.width = pc98::kScreenWidth;
    img.height = pc98::kScreenHeight;
    img.pixels.resize(static_cast<std::size_t>(img.width * img.height));
    for (int y = 0; y < pc98::kScreenHeight; ++y) {
        row_colours(planes_, y, img.pixels.data() + static_cast<std::size_t>(y) * pc98::kScreenWidth);
    }
    for (std::size_t i = 0; i < 16; ++i) {
        const pc98::Rgb4& e = palette_[i];
        img.rgb[i] = {static_cast<std::uint8_t>(e.red * 17), static_cast<std::uint8_t>(e.green * 17),
                      static_cast<std::uint8_t>(e.blue * 17)};
    }
    return img;
}

namespace {

// Byte b of one plane spread over eight nibbles, its leftmost pixel (bit 7)
// in the lowest nibble: four planes shifted by their plane number and or-ed
// give the eight colour numbers of a byte column at once.
constexpr std::array<std::uint32_t, 256> make_spread() {
    std::array<std::uint32_t, 256> t{};
    for (unsigned b = 0; b < 256; ++b) {
        std::uint32_t v = 0;
        // For b = 0xA0 the pixels 0 and 2 are set, giving 0x101.
        for (unsigned k = 0; k < 8; ++k) v |= ((b >> (7 - k)) & 1u) << (4 * k);
        t[b] = v;
    }
    return t;
}

constexpr std::array<std::uint32_t, 256> kSpread = make_spread();

}  // namespace

std::uint32_t byte_colours(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
    // Each nibble of the table is 0 or 1, so shifts up to 3 stay inside it. With b0 and b2 both
    // 0x80 the leftmost pixel gets 1 | 4 = 5.
    return kSpread[b0] | kSpread[b1] << 1 | kSpread[b2] << 2 | kSpread[b3] << 3;
}

// Writes eight bytes for each plane byte, so `out` needs room for a full row of pixels.
void row_colours(const ShownPage::Planes& planes, int y, std::uint8_t* out) {
    const auto base = static_cast<std::size_t>(y * pc98::kBytesPerRow);
    for (std::size_t col = 0; col < pc98::kBytesPerRow; ++col) {
        const std::size_t i = base + col;
        std::uint32_t nibbles = byte_colours(planes[0][i], planes[1][i], planes[2][i], planes[3][i]);
        // The lowest nibble is the leftmost pixel, so taking nibbles from the bottom writes them
        // left to right.
        for (int k = 0; k < 8; ++k, nibbles >>= 4) *out++ = static_cast<std::uint8_t>(nibbles & 15);
    }
}

// `pitch` counts pixels, not bytes, from one row's start to the next. With the graphics off, the
// rows are filled with opaque black and the planes are not read.
void ShownPage::to_xrgb(Xrgb* out, std::size_t pitch) const {
    if (!graphics_shown_) {
        for (int y = 0; y < pc98::kScreenHeight; ++y) {
            std::fill_n(out + static_cast<std::size_t>(y) * pitch, pc98::kScreenWidth, 0xFF000000u);
        }
        return;
    }
    planes_to_xrgb({planes_[0].data(), planes_[1].data(), planes_[2].data(), planes_[3].data()}, palette_xrgb(palette_),
                   out, pitch);
}

}  // namespace host::media
