/*
 * Encodes pictures to PNG and decodes indexed ones again, through libpng. The three writers differ
 * only in colour type and bytes per row, and hand over to write_rows, which collects the encoded
 * bytes in a string and gives them to files::write_whole at the end. The reader goes straight from
 * the open file into the caller's IndexedImage. In both directions a libpng error jumps back to
 * the setjmp point, which frees the libpng structs and turns the error into a one-line reason.
 */
#include "host/media/png.h"

#include <png.h>

#include <cstdio>
#include <memory>

#include "files/atomic_file.h"

namespace host::media {

namespace {
// unique_ptr calls its deleter only for a non-null pointer, so a failed fopen does not reach
// fclose.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// libpng hands over its output in pieces; the io pointer is the string given to png_set_write_fn.
void append_bytes(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), n);
}

// A null flush function would make libpng use its default one, which takes the io pointer for a
// FILE.
void no_flush(png_structp) {}

// The one writer behind every kind: rows of `row_bytes` each, palette, RGB or RGBA.
// The picture is made in memory and written whole, so a failed write
// leaves the file as it was (or no file), never half a picture.
std::string write_rows(const std::string& path, int width, int height, int colour_type, const std::uint8_t* rows,
                       std::size_t row_bytes, const IndexedImage* palette) {
    std::string bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // One test covers both failures, as info is null too when png is.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return path + ": out of memory";
    }
    // Stands before the encoding calls, since libpng reports their errors by jumping back here
    // with a non-zero value.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return path + ": the picture could not be encoded";
    }
    png_set_write_fn(png, &bytes, append_bytes, no_flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, colour_type,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Only this colour type reads `palette`, so the RGB and RGBA writers may pass null.
    if (colour_type == PNG_COLOR_TYPE_PALETTE) {
        png_color colours[16];
        for (int i = 0; i < 16; ++i) {
            colours[i] = png_color{palette->rgb[i][0], palette->rgb[i][1], palette->rgb[i][2]};
        }
        png_set_PLTE(png, info, colours, 16);
    }
    // Writes the header and the palette, so both must be set before it and the rows come after it.
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, rows + static_cast<std::size_t>(y) * row_bytes);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    const files::Written w = files::write_whole(path, bytes);
    return w.ok() ? "" : path + ": " + (w.reason.empty() ? "cannot be written" : w.reason);
}

}  // namespace

// One byte a pixel: a picture 640 wide has rows of 640 bytes here, 1920 as RGB and 2560 as RGBA.
std::string write_png(const std::string& path, const IndexedImage& image) {
    return write_rows(path, image.width, image.height, PNG_COLOR_TYPE_PALETTE, image.pixels.data(),
                      static_cast<std::size_t>(image.width), &image);
}

std::string write_rgb_png(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb) {
    return write_rows(path, width, height, PNG_COLOR_TYPE_RGB, rgb.data(), static_cast<std::size_t>(width) * 3,
                      nullptr);
}

std::string write_rgba_png(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba) {
    return write_rows(path, width, height, PNG_COLOR_TYPE_RGBA, rgba.data(), static_cast<std::size_t>(width) * 4,
                      nullptr);
}

std::string read_png(const std::string& path, IndexedImage& image) {
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) return "cannot open " + path;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return "out of memory reading " + path;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return "cannot read " + path;
    }
    png_init_io(png, f.get());
    png_read_info(png, info);
    // The row loop below counts on one byte a pixel, which smaller depths (packed pixels) or RGB
    // would not give.
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(png, info) != 8) {
        png_destroy_read_struct(&png, &info, nullptr);
        return path + " is not an 8-bit indexed PNG";
    }
    // The caller's image is filled in place from here on, so its contents count only when the
    // returned string is empty.
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    png_colorp colours = nullptr;
    int n = 0;
    png_get_PLTE(png, info, &colours, &n);
    // Cleared first, so a palette of fewer than 16 entries leaves the rest zero; entries past the
    // sixteenth are dropped.
    image.rgb = {};
    for (int i = 0; i < n && i < 16; ++i) image.rgb[i] = {colours[i].red, colours[i].green, colours[i].blue};
    image.pixels.resize(static_cast<std::size_t>(image.width * image.height));
    for (int y = 0; y < image.height; ++y) {
        png_read_row(png, image.pixels.data() + static_cast<std::size_t>(y * image.width), nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return "";
}

}  // namespace host::media
