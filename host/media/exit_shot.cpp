#include "host/media/exit_shot.h"

#include <algorithm>

namespace host::media {

namespace {

template <typename Planes>
bool blank(const Planes& planes) {
    return std::all_of(planes.begin(), planes.end(), [](const auto& plane) {
        return std::all_of(plane.begin(), plane.end(), [](std::uint8_t b) { return b == 0; });
    });
}

IndexedImage image_of(const std::array<pc98::GraphicsMemory::Plane, pc98::kPlanes>& planes,
                      const std::array<pc98::Rgb4, 16>& palette) {
    IndexedImage img;
    img.width = pc98::kScreenWidth;
    img.height = pc98::kScreenHeight;
    img.pixels.resize(static_cast<std::size_t>(img.width * img.height));
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            const auto byte = static_cast<std::size_t>(y * (pc98::kScreenWidth / 8) + x / 8);
            const int bit = 7 - (x & 7);
            std::uint8_t c = 0;
            for (int p = 0; p < pc98::kPlanes; ++p)
                c = static_cast<std::uint8_t>(c | ((planes[p][byte] >> bit) & 1) << p);
            img.pixels[static_cast<std::size_t>(y * img.width + x)] = c;
        }
    }
    for (std::size_t i = 0; i < 16; ++i) {
        img.rgb[i] = {static_cast<std::uint8_t>(palette[i].red * 17), static_cast<std::uint8_t>(palette[i].green * 17),
                      static_cast<std::uint8_t>(palette[i].blue * 17)};
    }
    return img;
}

}  // namespace

void ExitShot::attach(pc98::Machine& m) {
    m.add_frame_listener([this](pc98::Machine& mm) { keep(mm); });
}

void ExitShot::keep(const pc98::Machine& m) {
    newest_ = (newest_ + 1) % frames_.size();
    Frame& f = frames_[newest_];
    const int page = m.gvram.display_page();
    for (int p = 0; p < pc98::kPlanes; ++p) f.planes[static_cast<std::size_t>(p)] = m.gvram.plane(page, p);
    f.palette = m.palette.entries();
    f.taken = true;
}

std::string ExitShot::write(const pc98::Machine& m, const std::string& path) const {
    IndexedImage now = capture_shown_page(m);
    const bool now_blank = std::all_of(now.pixels.begin(), now.pixels.end(), [](std::uint8_t c) { return c == 0; });
    if (!now_blank) return write_png(path, now);
    for (std::size_t back = 0; back < frames_.size(); ++back) {
        const Frame& f = frames_[(newest_ + frames_.size() - back) % frames_.size()];
        if (f.taken && !blank(f.planes)) return write_png(path, image_of(f.planes, f.palette));
    }
    return write_png(path, now);
}

}  // namespace host::media
