// Font files: any file loads or is refused without touching bytes past the
// buffer, and every glyph of what loads draws inside the font image.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "machine/machine.h"
#include "src/gfx/font.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto files = std::make_shared<pc98::MemoryFileStore>();
    files->put("gloob.fnt", std::vector<std::uint8_t>(data, data + size));
    pc98::machine().reset();
    pc98::machine().set_file_store(files);

    // Exactly the buffer in its own allocation, so that a write past it is seen.
    auto image = std::make_unique<gloobix::FontImage>();
    std::memset(image->bytes, 0xA5, sizeof image->bytes);
    const std::int16_t loaded = gloobix::load_font("gloob.fnt", *image);
    if (loaded != 0 && loaded != 1) std::abort();
    if (loaded == 0 && image->bytes[0] != 0xA5) std::abort();

    // Loaded or not, the image is drawn from, as one filled by other means would be.
    gloobix::select_font(*image);
    for (int code = 0; code < 256; ++code) {
        const auto mode = static_cast<std::uint8_t>(code % 3);
        gloobix::put_char(0, 0, 7, static_cast<std::uint8_t>(code), mode);
    }
    return 0;
}
