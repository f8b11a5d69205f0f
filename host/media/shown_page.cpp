#include "host/media/png.h"

// Apart from the PNG writer, so that a build without libpng (the web page)
// captures the page with the same code and brings its own writer.
namespace host::media {

IndexedImage capture_shown_page(const pc98::Machine& m) {
    IndexedImage img;
    img.width = pc98::kScreenWidth;
    img.height = pc98::kScreenHeight;
    img.pixels.resize(static_cast<std::size_t>(img.width * img.height));
    const int page = m.gvram.display_page();
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            img.pixels[static_cast<std::size_t>(y * img.width + x)] = m.gvram.pixel(page, x, y);
        }
    }
    for (int i = 0; i < 16; ++i) {
        const pc98::Rgb4& e = m.palette.entry(i);
        img.rgb[i] = {static_cast<std::uint8_t>(e.red * 17), static_cast<std::uint8_t>(e.green * 17),
                      static_cast<std::uint8_t>(e.blue * 17)};
    }
    return img;
}

}  // namespace host::media
