#include "host/run/options.h"

#include <cstring>

#include "host/input/decimal.h"
#include "host/input/excerpt.h"
#include "host/input/limits.h"
#include "host/run/version.h"

namespace host {

const char* const kVersionText = "gloobix " GLOOBIX_VERSION " (the game's Ver 1.00 on an emulated PC-9801)\n";

const char* const kHelpText =
    "usage: gloobix [/Pn] [/Dn] [/Rname] [host options]\n"
    "\n"
    "Game switches (also -p, -d, -r): /P2-/P4 players, /D1-/D16 drops each,\n"
    "/Rname a round file (\".dat\" is added when the name has no dot).\n"
    "\n"
    "Host options:\n"
    "  --headless          no window, no sound; the machine's clock runs as fast as it can\n"
    "  --seed=N            seed the random generator with N (0-65535)\n"
    "  --input=FILE        feed the keyboard from a key script\n"
    "  --record=FILE       write the seed and every key event as a key script\n"
    "  --shot=MS:FILE      save the shown page as a PNG at virtual time MS (repeatable)\n"
    "  --window-shot=MS:FILE  windowed: save what the window shows at MS, scaled, as RGB PNG\n"
    "  --until=MS          stop the machine at virtual time MS (exit status 0)\n"
    "  --shot-at-exit=FILE save the last picture the screen showed when the run ends\n"
    "  --gif=FILE          write the run's frames as an animated GIF\n"
    "  --report-time       print the virtual time at the end of the run on stderr\n"
    "  --wav=FILE          also write the beeper's sound to a WAV file\n"
    "  --console=utf8|raw  the DOS console as UTF-8 text (default) or byte for byte\n"
    "  --cpu=LIST          computer players: e.g. 2,4 or all, each with a level (2:easy, all:full):\n"
    "                        easy    beatable by a first-timer\n"
    "                        normal  a fair match (a seat without a level)\n"
    "                        full    near perfect\n"
    "                        random  fires anywhere (a baseline)\n"
    "  --cpu-stats=FILE    write the computer players' figures to FILE at the end\n"
    "  --scale=fit|N       fit: the window opens as large as the desktop allows and the\n"
    "                      picture fills it as its shape allows (default); N: whole factor\n"
    "                      N (or the largest that fits), kept when resized\n"
    "  --volume=0-100      sound volume in percent (default 100); --mute starts muted\n"
    "  --aspect=square|4:3 pixel shape (default square, as the 24 kHz monitors showed it)\n"
    "  --fullscreen        start in full screen\n"
    "  --pause-on-blur     windowed: the machine's clock stops while the window has no focus\n"
    "  --no-settings       neither read nor write the remembered window and set-up\n"
    "  --host[=ADDR:PORT]  open this match to players on other machines (default 127.0.0.1:7300)\n"
    "  --join=HOST:PORT/CODE  join a match opened with --host or held by gloobix-relay\n"
    "  --seats=LIST        with --host: the seats played here (default 1; the rest are offered);\n"
    "                      with --join: the seats to take (default the first free), or watch\n"
    "  --help, -h, /?      print this help and exit\n"
    "  --version           print the version and exit\n"
    "Times are at most 86400000 ms (24 hours); key scripts at most 16 MiB.\n"
    "\n"
    "Keys (the host's numeric keypad is the machine's, Num Lock on or off):\n"
    "  keypad 8 / 2        choose the previous / next drop   (also Up / Down)\n"
    "  keypad 4 / 6        turn the aim anticlockwise / clockwise (also Left / Right)\n"
    "  keypad 5            fire; stop the power gauge        (also Space)\n"
    "  keypad 0            ask to quit; at the prompt go on  (also Esc, Backspace)\n"
    "  Enter, keypad Enter RETURN: at the prompt, quit\n"
    "  Ctrl+C              Ctrl-C          Pause  STOP       Print Screen  COPY\n"
    "  A-Z                 the machine's letter keys (any key ends the winner screen)\n"
    "Window: Alt+Enter or F11 full screen, F12 saves gloobix-NNN.png (as --shot) here,\n"
    "F8 mute on/off, F9 / F10 quieter / louder. At the quit prompt Y quits, N goes on.\n"
    "Game pads: d-pad or left stick as keypad 8/2/4/6, A fire, B ask to quit, Start RETURN.\n"
    "Closing the window switches the machine off: exit status 1.\n";

namespace {

enum class Takes { nothing, value };

// Every host option by name; an option not here is unknown, with a value or
// without.
std::optional<Takes> known_option(const std::string& name) {
    static const char* const flags[] = {"headless", "help",        "version",     "fullscreen",
                                        "mute",     "report-time", "no-settings", "pause-on-blur"};
    static const char* const valued[] = {"seed",  "input",  "record",  "shot", "window-shot", "until",
                                         "gif",   "wav",    "console", "cpu",  "cpu-stats",   "shot-at-exit",
                                         "scale", "volume", "aspect",  "join", "seats"};
    for (const char* f : flags) {
        if (name == f) return Takes::nothing;
    }
    for (const char* v : valued) {
        if (name == v) return Takes::value;
    }
    return std::nullopt;
}

// Asked for help the ways people try first; neither is a switch the game
// knows (its parser passes over both), so they can be the host's.
bool asks_for_help(const std::string& arg) { return arg == "-h" || arg == "/?"; }

std::optional<std::uint64_t> parse_ms(const std::string& value) { return input::parse_decimal(value, input::kMaxMs); }

}  // namespace

ParseResult parse_host_options(int argc, char** argv) {
    ParseResult r;
    HostOptions& o = r.options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (asks_for_help(arg)) o.help = true;
        if (arg.rfind("--", 0) != 0) continue;  // the game's own
        const auto eq = arg.find('=');
        const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
        const bool has_value = eq != std::string::npos;
        const std::string value = has_value ? arg.substr(eq + 1) : "";
        auto fail = [&](const std::string& why) {
            r.error = "gloobix: " + input::excerpt(arg, 60) + ": " + why;
            return r;
        };
        if (name == "host") {
            // The address may be left out.
            o.host_at = value;
            continue;
        }
        const std::optional<Takes> takes = known_option(name);
        if (!takes) return fail("unknown option (see --help)");
        if (*takes == Takes::value && !has_value) return fail("needs a value (--" + name + "=...)");
        if (*takes == Takes::nothing && has_value) return fail("takes no value");
        if (name == "headless") {
            o.headless = true;
        } else if (name == "help") {
            o.help = true;
        } else if (name == "version") {
            o.version = true;
        } else if (name == "fullscreen") {
            o.fullscreen = true;
        } else if (name == "mute") {
            o.mute = true;
        } else if (name == "report-time") {
            o.report_time = true;
        } else if (name == "no-settings") {
            o.no_settings = true;
        } else if (name == "pause-on-blur") {
            o.pause_on_blur = true;
        } else if (name == "seed") {
            auto v = input::parse_decimal(value, 65535);
            if (!v) return fail("the seed must be a number from 0 to 65535");
            o.seed = static_cast<std::uint16_t>(*v);
        } else if (name == "input" || name == "record" || name == "wav") {
            if (value.empty()) return fail("needs a file name");
            (name == "input" ? o.input : name == "record" ? o.record : o.wav) = value;
        } else if (name == "shot-at-exit") {
            if (value.empty()) return fail("needs a file name");
            o.exit_shot = value;
        } else if (name == "gif") {
            if (value.empty()) return fail("needs a file name");
            o.gif = value;
        } else if (name == "shot" || name == "window-shot") {
            const auto colon = value.find(':');
            if (colon == std::string::npos) return fail("expected MS:FILE");
            auto ms = parse_ms(value.substr(0, colon));
            if (!ms) return fail("the time must be milliseconds, a whole number up to 86400000 (24 hours)");
            if (colon + 1 == value.size()) return fail("needs a file name after the colon");
            (name == "shot" ? o.shots : o.window_shots).push_back(Shot{*ms, value.substr(colon + 1)});
        } else if (name == "until") {
            auto ms = parse_ms(value);
            if (!ms) return fail("the time must be milliseconds, a whole number up to 86400000 (24 hours)");
            o.until = *ms;
        } else if (name == "console") {
            if (value == "utf8") {
                o.console = ConsoleMode::utf8;
            } else if (value == "raw") {
                o.console = ConsoleMode::raw;
            } else {
                return fail("expected utf8 or raw");
            }
        } else if (name == "cpu") {
            if (value.empty()) return fail("needs a list of players, e.g. 2,4 or all");
            o.cpu = value;
        } else if (name == "join") {
            o.join = value;
        } else if (name == "seats") {
            o.seats = value;
        } else if (name == "cpu-stats") {
            if (value.empty()) return fail("needs a file name");
            o.cpu_stats = value;
        } else if (name == "volume") {
            auto v = input::parse_decimal(value, 100);
            if (!v) return fail("the volume must be a whole number from 0 to 100");
            o.volume = static_cast<int>(*v);
        } else if (name == "scale" && value == "fit") {
            o.scale = 0;
        } else if (name == "scale") {
            auto v = input::parse_decimal(value, 16);
            if (!v || *v == 0) return fail("the scale must be fit or a whole number from 1 to 16");
            o.scale = static_cast<int>(*v);
        } else if (name == "aspect") {
            if (value == "square") {
                o.aspect = Aspect::square;
            } else if (value == "4:3") {
                o.aspect = Aspect::four_by_three;
            } else {
                return fail("expected square or 4:3");
            }
        }
    }
    return r;
}

}  // namespace host
