#include "host/media/shown_page.h"

#include <algorithm>
#include <cstring>

#include "host/media/frame_rgba.h"

namespace host::media {

ShownPage::ShownPage() = default;

ShownPage ShownPage::capture(const pc98::Machine& m) {
    ShownPage page;
    page.take(m);
    return page;
}

void ShownPage::take(const pc98::Machine& m) {
    const int page = m.gvram.display_page();
    for (int p = 0; p < pc98::kPlanes; ++p) planes_[static_cast<std::size_t>(p)] = m.gvram.plane(page, p);
    palette_ = m.palette.entries();
    graphics_shown_ = m.display.graphics_shown;
}

void ShownPage::take_row(const pc98::Machine& m, int y) {
    const int page = m.gvram.display_page();
    const auto off = static_cast<std::size_t>(y * pc98::kBytesPerRow);
    for (int p = 0; p < pc98::kPlanes; ++p) {
        std::memcpy(planes_[static_cast<std::size_t>(p)].data() + off, m.gvram.plane(page, p).data() + off,
                    pc98::kBytesPerRow);
    }
}

void ShownPage::take_display_state(const pc98::Machine& m) {
    palette_ = m.palette.entries();
    graphics_shown_ = m.display.graphics_shown;
}

void ShownPage::copy_row(const ShownPage& from, int y) {
    const auto off = static_cast<std::size_t>(y * pc98::kBytesPerRow);
    for (std::size_t p = 0; p < pc98::kPlanes; ++p)
        std::memcpy(planes_[p].data() + off, from.planes_[p].data() + off, pc98::kBytesPerRow);
}

bool ShownPage::shows(const pc98::Machine& m) const {
    if (m.display.graphics_shown != graphics_shown_ || m.palette.entries() != palette_) return false;
    const int page = m.gvram.display_page();
    for (int p = 0; p < pc98::kPlanes; ++p) {
        if (std::memcmp(m.gvram.plane(page, p).data(), planes_[static_cast<std::size_t>(p)].data(),
                        pc98::kPlaneBytes) != 0) {
            return false;
        }
    }
    return true;
}

int ShownPage::pixel(int x, int y) const {
    if (x < 0 || x >= pc98::kScreenWidth || y < 0 || y >= pc98::kScreenHeight) return 0;
    const auto off = static_cast<std::size_t>(y * pc98::kBytesPerRow + x / 8);
    const int bit = 7 - x % 8;
    int c = 0;
    for (std::size_t p = 0; p < pc98::kPlanes; ++p) c |= ((planes_[p][off] >> bit) & 1) << p;
    return c;
}

void ShownPage::set_pixel(int x, int y, int c) {
    if (x < 0 || x >= pc98::kScreenWidth || y < 0 || y >= pc98::kScreenHeight) return;
    const auto off = static_cast<std::size_t>(y * pc98::kBytesPerRow + x / 8);
    const auto bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
    for (std::size_t p = 0; p < pc98::kPlanes; ++p) {
        std::uint8_t& b = planes_[p][off];
        b = static_cast<std::uint8_t>(((c >> p) & 1) ? (b | bit) : (b & ~bit));
    }
}

bool ShownPage::blank() const {
    return std::all_of(planes_.begin(), planes_.end(), [](const pc98::GraphicsMemory::Plane& plane) {
        return std::all_of(plane.begin(), plane.end(), [](std::uint8_t b) { return b == 0; });
    });
}

IndexedImage ShownPage::indexed() const {
    IndexedImage img;
    img.width = pc98::kScreenWidth;
    img.height = pc98::kScreenHeight;
    img.pixels.resize(static_cast<std::size_t>(img.width * img.height));
    std::uint8_t* out = img.pixels.data();
    for (std::size_t off = 0; off < pc98::kPlaneBytes; ++off) {
        const std::uint8_t b0 = planes_[0][off], b1 = planes_[1][off], b2 = planes_[2][off], b3 = planes_[3][off];
        for (int bit = 7; bit >= 0; --bit) {
            *out++ = static_cast<std::uint8_t>(((b0 >> bit) & 1) | ((b1 >> bit) & 1) << 1 | ((b2 >> bit) & 1) << 2 |
                                               ((b3 >> bit) & 1) << 3);
        }
    }
    for (std::size_t i = 0; i < 16; ++i) {
        const pc98::Rgb4& e = palette_[i];
        img.rgb[i] = {static_cast<std::uint8_t>(e.red * 17), static_cast<std::uint8_t>(e.green * 17),
                      static_cast<std::uint8_t>(e.blue * 17)};
    }
    return img;
}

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
