// The screenshot files of a build without libpng (the page's, whose files
// live in memory until the page offers them for download).
#include <cstdio>
#include <memory>

#include "host/media/png.h"
#include "host/web/png_encoder.h"

namespace host::media {

std::string write_png(const std::string& path, const IndexedImage& image) {
    const std::vector<std::uint8_t> bytes = web::encode_png(image);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) return "cannot write " + path;
    return "";
}

std::string read_png(const std::string& path, IndexedImage&) { return "cannot read " + path + " in this build"; }

}  // namespace host::media
