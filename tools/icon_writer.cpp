// Writes the program's icon in every size a desktop entry may ask for:
// gloobix-icons DIR writes DIR/gloobix-N.png.
#include <filesystem>
#include <iostream>
#include <string>

#include "host/media/icon_art.h"
#include "host/media/png.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: gloobix-icons DIR\n";
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(argv[1], ec);
    for (int size : host::media::kIconSizes) {
        const std::string path = std::string(argv[1]) + "/gloobix-" + std::to_string(size) + ".png";
        if (std::string err = host::media::write_rgba_png(path, size, size, host::media::icon_rgba(size));
            !err.empty()) {
            std::cerr << "gloobix-icons: " << err << "\n";
            return 1;
        }
    }
    return 0;
}
