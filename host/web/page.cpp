// The functions the page calls: one run of the program with its command
// line, the files it may open, the picture, the keys, a screenshot. The run
// is the native program's, through the same Session; only its front end and
// its files are the page's.
#include <array>
#include <emscripten/emscripten.h>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/media/shown_page.h"
#include "host/run/options.h"
#include "host/run/round_words.h"
#include "host/run/session.h"
#include "host/web/canvas_frame.h"
#include "host/web/keymap.h"
#include "host/web/png_encoder.h"
#include "host/web/web_frontend.h"
#include "machine/machine.h"

namespace {

// The DOS files the game may open: its font, the built rounds, a round the
// player picked, put by the page into each module before its one run. The
// copies are for telling whether a picked round will be taken.
std::shared_ptr<pc98::MemoryFileStore>& files() {
    static auto store = std::make_shared<pc98::MemoryFileStore>();
    return store;
}
std::map<std::string, std::vector<std::uint8_t>>& file_copies() {
    static std::map<std::string, std::vector<std::uint8_t>> copies;
    return copies;
}

std::string console_text;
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

int host_error(const std::string& message) {
    std::cerr << "gloobix: " << message << "\n";
    return 2;
}

int run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(args.size());
    host::ParseResult parsed = host::parse_host_options(argc, argv.data());
    if (!parsed.error.empty()) {
        std::cerr << parsed.error << "\n";
        return 2;
    }
    const host::HostOptions& o = parsed.options;
    host::Session session(o, args);
    if (std::string err = session.check_seats(); !err.empty()) return host_error(err);
    if (o.help || o.version) {
        console_text += o.help ? host::kHelpText : host::kVersionText;
        return 0;
    }
    if (std::string err = session.load(); !err.empty()) return host_error(err);
    std::unique_ptr<host::Frontend> frontend = host::web::make_web_frontend();
    if (std::string err = frontend->open(o); !err.empty()) return host_error(err);
    auto to_page = [](std::string_view text) { console_text.append(text); };
    // The page has no GIF library; the session is given no recorder.
    if (!o.gif.empty()) return host_error("--gif=" + o.gif + ": the web page cannot write GIF files");
    if (std::string err = session.start(*frontend, to_page, {files(), nullptr}); !err.empty()) return host_error(err);
    const host::RunEnd end = session.play();
    session.finish();
    return end.status;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void gx_put_file(const char* name, const std::uint8_t* bytes, int size) {
    files()->put(name, std::vector<std::uint8_t>(bytes, bytes + size));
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
    console_text.clear();
    std::vector<std::string> args = split_lines(joined_args);
    args.insert(args.begin(), "gloobix");
    return run(std::move(args));
}

EMSCRIPTEN_KEEPALIVE const char* gx_console() { return console_text.c_str(); }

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
