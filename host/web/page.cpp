// The functions the page calls: one run of the program with its command
// line (page_run), the files it may open, the picture, the keys, a
// screenshot.
#include <array>
#include <emscripten/emscripten.h>
#include <iostream>
#include <string>
#include <vector>

#include "host/input/quit_prompt_watch.h"
#include "host/media/shown_page.h"
#include "host/net/lobby.h"
#include "host/run/match_setup.h"
#include "host/run/options.h"
#include "host/run/session.h"
#include "host/web/canvas_frame.h"
#include "host/web/keymap.h"
#include "host/web/page_link.h"
#include "host/web/page_run.h"
#include "host/web/png_encoder.h"
#include "host/web/web_frontend.h"
#include "machine/machine.h"

namespace {

std::vector<std::uint8_t> shot_png;
std::vector<std::uint8_t> shown_page(static_cast<std::size_t>(pc98::kScreenWidth* pc98::kScreenHeight) + 48);

host::web::CanvasFrame canvas;
host::input::QuitPromptWatch quit_prompt;
std::array<int, 4> canvas_rect{};

// The longest command line taken: what one argument may hold on Linux,
// far past any real one.
constexpr std::size_t kMostCommandLine = 128 * 1024;

std::vector<std::string> split_lines(const std::string& joined) {
    std::vector<std::string> out;
    std::string cur;
    for (const char c : joined) {
        if (c == '\n') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

// A command line no system could carry: one line, as a bad option gets.
int refuse(const std::string& why) {
    host::web::page_console().clear();
    std::cerr << "gloobix: " << why << "\n";
    return host::kRefusedStatus;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void gx_put_file(const char* name, const std::uint8_t* bytes, int size) {
    host::web::page_files()->put(name, std::vector<std::uint8_t>(bytes, bytes + size));
}

// The match's choices, one a line, as the window's set-up screen and the
// switches know them, for the page's form.
EMSCRIPTEN_KEEPALIVE const char* gx_choices() {
    static const std::string choices = host::choices_text();
    return choices.c_str();
}

// Runs the program with a command line of one argument a line (`size`
// bytes), the program name left out; returns its exit status.
EMSCRIPTEN_KEEPALIVE int gx_run(const char* joined_args, int size) {
    const std::string joined(joined_args, static_cast<std::size_t>(size));
    if (joined.size() > kMostCommandLine) {
        return refuse("the command line is " + std::to_string(joined.size()) + " bytes long; at most " +
                      std::to_string(kMostCommandLine) + " are taken");
    }
    if (joined.find('\0') != std::string::npos) {
        return refuse("the command line holds a NUL byte (%00), which no command line can");
    }
    std::vector<std::string> args = split_lines(joined);
    args.insert(args.begin(), "gloobix");
    host::web::PageNet net;
    net.shared_match = [] { return std::make_unique<host::net::Meeting>(host::web::make_page_reach()); };
    net.covered_ms = [] {
        const host::net::HeardRoom* room = host::web::page_room();
        return room ? room->covered_ms() : 0;
    };
    return host::web::run_page(std::move(args), net);
}

// The host options for the form's list of switches, one a line as --help
// names them ("--seed=N").
EMSCRIPTEN_KEEPALIVE const char* gx_host_options() {
    static std::string lines;
    lines.clear();
    for (const host::HostOption& o : host::host_options()) {
        lines += std::string("--") + o.name + (o.value ? std::string("=") + o.value : "") + "\n";
    }
    return lines.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* gx_console() { return host::web::page_console().c_str(); }

EMSCRIPTEN_KEEPALIVE double gx_virtual_ms() {
    return static_cast<double>(pc98::machine().clock.now()) / static_cast<double>(pc98::kMilli);
}

EMSCRIPTEN_KEEPALIVE int gx_page_key(const char* dom_code) {
    const auto key = host::web::page_key_for(dom_code);
    return key ? static_cast<int>(*key) : -1;
}

// A game pad's control (page_key_for's numbering), or -1 when it does nothing.
EMSCRIPTEN_KEEPALIVE int gx_pad_key(int pad, int control) {
    const auto key = host::web::pad_key_for(pad, control);
    return key ? static_cast<int>(*key) : -1;
}

// Whether the quit prompt is on the screen: the page shows its Yes button then.
EMSCRIPTEN_KEEPALIVE int gx_quit_prompt() { return quit_prompt.shown_reading_font(pc98::machine()) ? 1 : 0; }

// The shown page as RGBA for the canvas, or null when it is what was drawn
// last; only the rectangle at gx_frame_rect() (x, y, width, height) changed.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* gx_frame(int whole) {
    const host::web::Rect r = canvas.update(pc98::machine(), whole != 0);
    canvas_rect = {r.x, r.y, r.w, r.h};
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

// What the run's link has heard of its shared match's room (heard_room.h's
// lines, and "peers WORDS": who is connected and their round trips, as the
// front end was shown them), for the page to show beside the canvas; empty
// outside one.
EMSCRIPTEN_KEEPALIVE const char* gx_room() {
    static std::string text;
    const host::net::HeardRoom* room = host::web::page_room();
    text = room ? room->text() : "";
    if (room && !host::web::shown_peers().empty()) text += "peers " + host::web::shown_peers() + "\n";
    return text.c_str();
}

// The host's "Start now" while it waits for players: 1 when asked.
EMSCRIPTEN_KEEPALIVE int gx_room_start() { return host::web::start_page_room() ? 1 : 0; }

}  // extern "C"
