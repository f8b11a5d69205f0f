// gloobix-icon SIZE OUT.png: the program's icon (host/media/icon_art) at
// SIZE (32, 64, 128 or 256) pixels, for the desktop entry, or 192 or 512,
// the sizes a web app's manifest is asked for.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "host/media/icon_art.h"
#include "host/media/png.h"

int main(int argc, char** argv) {
    const int size = argc == 3 ? std::atoi(argv[1]) : 0;
    if (size != 32 && size != 64 && size != 128 && size != 192 && size != 256 && size != 512) {
        std::cerr << "usage: gloobix-icon 32|64|128|192|256|512 OUT.png\n";
        return 2;
    }
    const std::vector<std::uint8_t> rgba = host::media::icon_rgba(size);
    std::vector<std::uint8_t> rgb;
    rgb.reserve(rgba.size() / 4 * 3);
    for (std::size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), rgba.begin() + i, rgba.begin() + i + 3);
    if (std::string err = host::media::write_rgb_png(argv[2], size, size, rgb); !err.empty()) {
        std::cerr << "gloobix-icon: " << err << "\n";
        return 1;
    }
    return 0;
}
