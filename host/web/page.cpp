// The functions the page calls: one run of the program with its command
// line (page_run), the files it may open, the picture, the keys, a
// screenshot.
#include <array>
#include <emscripten/emscripten.h>
#include <map>
#include <string>
#include <vector>

#include "host/media/shown_page.h"
#include "host/run/round_words.h"
#include "host/web/canvas_frame.h"
#include "host/web/keymap.h"
#include "host/web/page_run.h"
#include "host/web/png_encoder.h"
#include "machine/machine.h"

namespace {

// Copies of the page's files, for telling whether a picked round will be taken.
std::map<std::string, std::vector<std::uint8_t>>& file_copies() {
    static std::map<std::string, std::vector<std::uint8_t>> copies;
    return copies;
}

std::string note;
std::vector<std::uint8_t> shot_png;
std::vector<std::uint8_t> shown_page(static_cast<std::size_t>(pc98::kScreenWidth* pc98::kScreenHeight) + 48);

host::web::CanvasFrame canvas;
std::array<int, 4> canvas_rect{};

std::vector<std::string> split_lines(const char* joined) {
    std::vector<std::string> out;
    std::string cur;
    for (const char* p = joined; *p; ++p) {
        if (*p == '\n') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += *p;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void gx_put_file(const char* name, const std::uint8_t* bytes, int size) {
    host::web::page_files()->put(name, std::vector<std::uint8_t>(bytes, bytes + size));
    file_copies()[name] = std::vector<std::uint8_t>(bytes, bytes + size);
}

// Empty, or the line the terminal would show for the round file `name`
// when the game will not take it.
EMSCRIPTEN_KEEPALIVE const char* gx_round_note(const char* name) {
    const auto it = file_copies().find(name);
    note = it == file_copies().end()
               ? "gloobix: round " + std::string(name) + " not found; the built-in field is played"
               : host::refused_round_note(name, it->second.data(), it->second.size());
    return note.c_str();
}

// Runs the program with a command line of one argument a line, the program
// name left out; returns its exit status.
EMSCRIPTEN_KEEPALIVE int gx_run(const char* joined_args) {
    std::vector<std::string> args = split_lines(joined_args);
    args.insert(args.begin(), "gloobix");
    return host::web::run_page(std::move(args));
}

EMSCRIPTEN_KEEPALIVE const char* gx_console() { return host::web::page_console().c_str(); }

EMSCRIPTEN_KEEPALIVE double gx_virtual_ms() {
    return static_cast<double>(pc98::machine().clock.now()) / static_cast<double>(pc98::kMilli);
}

EMSCRIPTEN_KEEPALIVE int gx_page_key(const char* dom_code) {
    const auto key = host::web::page_key_for(dom_code);
    return key ? static_cast<int>(*key) : -1;
}

// The shown page as RGBA for the canvas, or null when it is what was drawn
// last; only the rectangle at gx_frame_rect() (x, y, width, height) changed.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* gx_frame(int whole) {
    const host::web::Rect r = canvas.update(pc98::machine(), whole != 0);
    canvas_rect = {r.x, r.y, r.width, r.height};
    return r.empty() ? nullptr : canvas.rgba();
}

EMSCRIPTEN_KEEPALIVE const int* gx_frame_rect() { return canvas_rect.data(); }

// The shown page as the screenshots hold it: 640 x 400 colour numbers, then
// 16 red, green, blue triples.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* gx_shown_page() {
    const host::media::IndexedImage img = host::media::ShownPage::capture(pc98::machine()).indexed();
    std::copy(img.pixels.begin(), img.pixels.end(), shown_page.begin());
    for (int i = 0; i < 16; ++i) {
        std::copy(img.rgb[i].begin(), img.rgb[i].end(),
                  shown_page.begin() + static_cast<std::ptrdiff_t>(img.pixels.size()) + 3 * i);
    }
    return shown_page.data();
}

// A screenshot in the --shot format; its bytes are at gx_screenshot_bytes().
EMSCRIPTEN_KEEPALIVE int gx_screenshot() {
    shot_png = host::web::encode_png(host::media::ShownPage::capture(pc98::machine()).indexed());
    return static_cast<int>(shot_png.size());
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* gx_screenshot_bytes() { return shot_png.data(); }

}  // extern "C"
