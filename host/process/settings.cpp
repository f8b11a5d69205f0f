/*
 * Keeps the window's settings in an INI file, and takes such a file whole or not at all.
 * read_settings loads the bytes and gives them to the INI parser, which calls handler for each
 * setting; take checks the value and puts it in a Reading, which is copied to Settings only when
 * no line was refused. write_settings goes the other way through settings_text, so a key written
 * there must be one that take knows, or the next read refuses the file.
 */
#include "host/process/settings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ini.h>
#include <sys/stat.h>

#include "files/atomic_file.h"
#include "files/regular_input.h"
#include "host/input/decimal.h"

namespace host {

namespace {

// A settings file is a few lines; anything much larger is not one.
constexpr std::size_t kMostSettingsBytes = 64 * 1024;
// Window places and sizes beyond any desktop are not taken.
constexpr unsigned long long kMostPixels = 100000;

bool number(const std::string& v, unsigned long long most, int& out) {
    const auto n = input::parse_decimal(v, most);
    if (!n) return false;
    out = static_cast<int>(*n);
    return true;
}

// A place may be left of or above the first screen.
bool coordinate(const std::string& v, int& out) {
    // The sign is taken off first, so the bound holds on both sides: -12 is read as 12 and
    // negated, and -100001 is refused.
    if (!v.empty() && v[0] == '-') {
        int n = 0;
        if (!number(v.substr(1), kMostPixels, n)) return false;
        out = -n;
        return true;
    }
    return number(v, kMostPixels, out);
}

bool flag(const std::string& v, bool& out) {
    if (v != "0" && v != "1") return false;
    out = v == "1";
    return true;
}

// What the lines have given so far. The window and the set-up stay apart from s, where both are
// optional, until the whole text has been read.
struct Reading {
    Settings s;
    media::Rect window{};
    int window_keys = 0;
    MatchSetup setup;
    bool any_setup = false;
    std::string why;
};

// One setting; false (the line is named) for an unknown one or a bad value.
bool take(Reading& r, const std::string& section, const std::string& key, const std::string& v) {
    Settings& s = r.s;
    if (section == "window") {
        int* place = key == "x" ? &r.window.x : key == "y" ? &r.window.y : nullptr;
        int* size = key == "width" ? &r.window.w : key == "height" ? &r.window.h : nullptr;
        if (place || size) {
            ++r.window_keys;
            return place ? coordinate(v, *place) : number(v, kMostPixels, *size);
        }
        if (key == "fullscreen") return flag(v, s.fullscreen);
        if (key == "scale") return number(v, 16, s.scale);
    } else if (section == "sound") {
        if (key == "volume") return number(v, 100, s.volume);
        if (key == "muted") return flag(v, s.muted);
    } else if (section == "setup") {
        r.any_setup = true;
        if (key == "players") {
            // number checks the upper end and stores the value before the lower end is checked;
            // one too low stays in r, which is then dropped with the file.
            return number(v, kMostPlayers, r.setup.players) && r.setup.players >= kFewestPlayers;
        }
        if (key == "drops") return number(v, kMostDrops, r.setup.drops) && r.setup.drops >= kFewestDrops;
        if (key == "round") {
            r.setup.round = v;
            // settings_text writes the round on one line, so a line break in it would start a
            // setting of its own.
            return v.find('\n') == std::string::npos;
        }
        // seat1 to seat4 are places 0 to 3 of seats: for seat3, '3' - '1' is 2.
        if (key.size() == 5 && key.rfind("seat", 0) == 0 && key[4] >= '1' && key[4] <= '4') {
            return seat_from_word(v, r.setup.seats[static_cast<std::size_t>(key[4] - '1')]);
        }
    }
    return false;
}

int handler(void* user, const char* section, const char* key, const char* value) {
    return take(*static_cast<Reading*>(user), section, key, value) ? 1 : 0;
}

// Makes `folder` and its parents, as mkdir -p.
bool make_folders(const std::string& folder) {
    // Starts at 1 so that the root's slash does not ask for an empty name: /a/b makes /a, then
    // /a/b.
    for (std::size_t at = 1; at <= folder.size(); ++at) {
        if (at != folder.size() && folder[at] != '/') continue;
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return true;
}

}  // namespace

std::string settings_path() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // The base directory rules: a relative one is to be ignored.
    if (config && config[0] == '/') return std::string(config) + "/gloobix/settings.ini";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.config/gloobix/settings.ini";
    return "";
}

SettingsRead read_settings(const std::string& path) {
    SettingsRead out;
    if (path.empty()) return out;
    const files::Input in = files::read_regular(path, kMostSettingsBytes);
    // The fault alone does not tell a missing file from one that may not be opened, so the
    // reason's text is compared with the system's.
    if (in.fault == files::InputFault::cannot_open && in.reason == std::strerror(ENOENT)) return out;
    auto broken = [&](const std::string& why) {
        out.note = "gloobix: " + path + ": " + why + "; the settings are neither used nor changed";
        return out;
    };
    if (!in.ok()) return broken(in.reason);
    // The parser gets a C string and would stop at the first zero byte, taking the front of the
    // file for all of it.
    if (in.bytes.find('\0') != std::string::npos) return broken("not a settings file");
    Reading r;
    const int line = ini_parse_string(in.bytes.c_str(), handler, &r);
    if (line != 0) return broken("line " + std::to_string(line) + " is not a setting this program knows");
    // A window with a part left out, or without a size, is dropped with no note; the other
    // settings still count.
    if (r.window_keys == 4 && r.window.w > 0 && r.window.h > 0) r.s.window = r.window;
    if (r.any_setup) r.s.setup = r.setup;
    out.settings = r.s;
    return out;
}

std::string settings_text(const Settings& s) {
    std::string t = "# gloobix remembers these between runs; --no-settings leaves them alone\n[window]\n";
    if (s.window) {
        t += "x=" + std::to_string(s.window->x) + "\ny=" + std::to_string(s.window->y) +
             "\nwidth=" + std::to_string(s.window->w) + "\nheight=" + std::to_string(s.window->h) + "\n";
    }
    t += "fullscreen=" + std::string(s.fullscreen ? "1" : "0") + "\nscale=" + std::to_string(s.scale) + "\n";
    t += "\n[sound]\nvolume=" + std::to_string(s.volume) + "\nmuted=" + (s.muted ? "1" : "0") + "\n";
    if (s.setup) {
        const MatchSetup& m = *s.setup;
        t += "\n[setup]\nplayers=" + std::to_string(m.players) + "\ndrops=" + std::to_string(m.drops) +
             "\nround=" + m.round + "\n";
        for (std::size_t i = 0; i < m.seats.size(); ++i) {
            t += "seat" + std::to_string(i + 1) + "=" + seat_word(m.seats[i]) + "\n";
        }
    }
    return t;
}

std::string write_settings(const std::string& path, const Settings& s) {
    if (path.empty()) return "no configuration folder (HOME is not set)";
    if (!make_folders(files::folder_of(path))) return files::folder_of(path) + ": " + std::strerror(errno);
    const files::Written w = files::write_whole(path, settings_text(s));
    return w.ok() ? "" : path + ": " + w.reason;
}

}  // namespace host
