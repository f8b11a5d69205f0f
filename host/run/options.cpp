/*
 * Reads the host's options from the command line and builds the help text, both from the one table
 * kOptions. parse_host_options lets parse_each walk the arguments: one starting with -- is split
 * at its equals sign, looked up by find_option and handed to its row's read function, which stores
 * the value in HostOptions or returns the reason it can't. Other arguments are passed over for the
 * game. An empty string means success throughout. The check that involves two options waits until
 * the whole line is read.
 */
#include "host/run/options.h"

#include "host/input/decimal.h"
#include "host/input/excerpt.h"
#include "host/input/limits.h"
#include "host/run/version.h"

namespace host {

const char* const kVersionText = "gloobix " GLOOBIX_VERSION " (the game's Ver 1.00 on an emulated PC-9801)\n";

namespace {

// The --help text around the table's lines.
constexpr char kHelpHead[] =
    "usage: gloobix [/Pn] [/Dn] [/Rname] [host options]\n"
    "\n"
    "Game switches (also -p, -d, -r): /P2-/P4 players, /D1-/D16 drops each,\n"
    "/Rname a round file (\".dat\" is added when the name has no dot). Without them\n"
    "(and without --cpu, --input, --until) a window starts at a set-up screen.\n"
    "\n"
    "Host options:\n";
constexpr char kHelpTail[] =
    "Times are at most 86400000 ms (24 hours); key scripts at most 16 MiB.\n"
    "\n"
    "Keys (the host's numeric keypad is the machine's, Num Lock on or off):\n"
    "  keypad 8 / 2        choose the previous / next drop   (also Up / Down)\n"
    "  keypad 4 / 6        turn the aim anticlockwise / clockwise (also Left / Right)\n"
    "  keypad 5            fire; stop the power gauge        (also Space)\n"
    "  keypad 0            ask to quit; at the prompt go on  (also Esc, Backspace)\n"
    "  Enter, keypad Enter RETURN: at the prompt, quit\n"
    "  Ctrl+C              Ctrl-C    Shift+Pause  STOP       Print Screen  COPY\n"
    "  A-Z                 the machine's letter keys (any key ends the winner screen)\n"
    "Window: F1 shows the keys, Pause pauses, Alt+Enter or F11 full screen,\n"
    "F12 saves gloobix-NNN.png (as --shot) here,\n"
    "F8 mute on/off, F9 / F10 quieter / louder. At the quit prompt Y quits, N goes on.\n"
    "Game pads: d-pad or left stick as keypad 8/2/4/6, A fire, B ask to quit, Start RETURN.\n"
    "Closing the window switches the machine off: exit status 1.\n";
// The width of an option's label in --help, its two-space indent aside.
constexpr std::size_t kHelpColumn = 20;

constexpr char kBadMs[] = "the time must be milliseconds, a whole number up to 86400000 (24 hours)";

std::optional<std::uint64_t> parse_ms(const std::string& value) { return input::parse_decimal(value, input::kMaxMs); }

// Shared by the options whose value is just a file name. On an empty value the target keeps what
// it had; otherwise a repeated option replaces the earlier name.
std::string file_name(std::string& into, const std::string& value) {
    if (value.empty()) return "needs a file name";
    into = value;
    return "";
}

// Splits at the first colon, so the file name may hold colons itself: 1500:a:b.png gives 1500 and
// a:b.png. Nothing is added unless both parts are good, and a repeated option adds another shot
// instead of replacing the first.
std::string timed_shot(std::vector<TimedShot>& into, const std::string& value) {
    const auto colon = value.find(':');
    if (colon == std::string::npos) return "expected MS:FILE";
    auto ms = parse_ms(value.substr(0, colon));
    if (!ms) return kBadMs;
    if (colon + 1 == value.size()) return "needs a file name after the colon";
    into.push_back(TimedShot{*ms, value.substr(colon + 1)});
    return "";
}

// The options in the order --help lists them. A row with a value shape
// reads the value after "="; a row without one is a flag.
const HostOption kOptions[] = {
    {"headless", nullptr, "", "no window, no sound; the machine's clock runs as fast as it can",
     [](HostOptions& o, const std::string&) { return o.headless = true, std::string(); }},
    {"seed", "N", "", "seed the random generator with N (0-65535)",
     [](HostOptions& o, const std::string& v) -> std::string {
         auto n = input::parse_decimal(v, 65535);
         if (!n) return "the seed must be a number from 0 to 65535";
         // The limit of 65535 above makes this narrowing lossless.
         o.seed = static_cast<std::uint16_t>(*n);
         return "";
     }},
    {"input", "FILE", "", "feed the keyboard from a key script",
     [](HostOptions& o, const std::string& v) { return file_name(o.input, v); }},
    {"record", "FILE", "", "write the seed and every key event as a key script",
     [](HostOptions& o, const std::string& v) { return file_name(o.record, v); }},
    {"shot", "MS:FILE", "", "save the shown page as a PNG at virtual time MS (repeatable)",
     [](HostOptions& o, const std::string& v) { return timed_shot(o.shots, v); }},
    {"window-shot", "MS:FILE", "", "windowed: save what the window shows at MS, scaled, as RGB PNG",
     [](HostOptions& o, const std::string& v) { return timed_shot(o.window_shots, v); }},
    {"until", "MS", "", "stop the machine at virtual time MS (exit status 0)",
     [](HostOptions& o, const std::string& v) -> std::string {
         auto ms = parse_ms(v);
         if (!ms) return kBadMs;
         o.until = *ms;
         return "";
     }},
    {"shot-at-exit", "FILE", "", "save the last picture the screen showed when the run ends",
     [](HostOptions& o, const std::string& v) { return file_name(o.exit_shot, v); }},
    {"gif", "FILE", "", "write the run's frames as an animated GIF",
     [](HostOptions& o, const std::string& v) { return file_name(o.gif, v); }},
    {"report-time", nullptr, "", "print the virtual time at the end of the run on stderr",
     [](HostOptions& o, const std::string&) { return o.report_time = true, std::string(); }},
    {"wav", "FILE", "", "also write the beeper's sound to a WAV file",
     [](HostOptions& o, const std::string& v) { return file_name(o.wav, v); }},
    {"console", "utf8|raw", "", "the DOS console as UTF-8 text (default) or byte for byte",
     [](HostOptions& o, const std::string& v) -> std::string {
         if (v != "utf8" && v != "raw") return "expected utf8 or raw";
         o.console = v == "raw" ? ConsoleMode::raw : ConsoleMode::utf8;
         return "";
     }},
    {"cpu", "LIST", "",
     "computer players: e.g. 2,4 or all, each with a level (2:easy, all:full):\n"
     "                        easy    beatable by a first-timer\n"
     "                        normal  a fair match (a seat without a level)\n"
     "                        full    near perfect\n"
     "                        random  fires anywhere (a baseline)",
     [](HostOptions& o, const std::string& v) -> std::string {
         // Only an empty list is refused here; the text is kept as given, so its players and
         // levels are not checked at this point.
         if (v.empty()) return "needs a list of players, e.g. 2,4 or all";
         o.cpu = v;
         return "";
     }},
    {"cpu-stats", "FILE", "", "write the computer players' figures to FILE at the end",
     [](HostOptions& o, const std::string& v) { return file_name(o.cpu_stats, v); }},
    {"scale", "fit|N", "",
     "fit: the window opens as large as the desktop allows and the\n"
     "                      picture fills it as its shape allows (default); N: whole factor\n"
     "                      N (or the largest that fits), kept when resized",
     [](HostOptions& o, const std::string& v) -> std::string {
         if (v == "fit") {
             // 0 stands for fit, which is why a numeric 0 has to be refused below.
             o.scale = 0;
             return "";
         }
         auto n = input::parse_decimal(v, 16);
         if (!n || *n == 0) return "the scale must be fit or a whole number from 1 to 16";
         o.scale = static_cast<int>(*n);
         return "";
     }},
    {"volume", "0-100", "", "sound volume in percent (default 100); --mute starts muted",
     [](HostOptions& o, const std::string& v) -> std::string {
         auto n = input::parse_decimal(v, 100);
         if (!n) return "the volume must be a whole number from 0 to 100";
         o.volume = static_cast<int>(*n);
         return "";
     }},
    {"mute", nullptr, "", nullptr, [](HostOptions& o, const std::string&) { return o.mute = true, std::string(); }},
    {"aspect", "square|4:3", "", "pixel shape (default square, as the 24 kHz monitors showed it)",
     [](HostOptions& o, const std::string& v) -> std::string {
         if (v != "square" && v != "4:3") return "expected square or 4:3";
         o.aspect = v == "4:3" ? Aspect::four_by_three : Aspect::square;
         return "";
     }},
    {"fullscreen", nullptr, "", "start in full screen",
     [](HostOptions& o, const std::string&) { return o.fullscreen = true, std::string(); }},
    {"pause-on-blur", nullptr, "", "windowed: the machine's clock stops while the window has no focus",
     [](HostOptions& o, const std::string&) { return o.pause_on_blur = true, std::string(); }},
    {"no-settings", nullptr, "", "neither read nor write the remembered window and set-up",
     [](HostOptions& o, const std::string&) { return o.no_settings = true, std::string(); }},
    {"host", "ADDR:PORT", "",
     "open this match to players on other machines (by default on\n"
     "                      127.0.0.1:7300)",
     [](HostOptions& o, const std::string& v) -> std::string {
         // Refuses --host= with nothing after it. A bare --host doesn't arrive here, because
         // parse_each deals with it first.
         if (v.empty()) return "expected ADDR:PORT, or --host alone";
         o.host_at = v;
         return "";
     }},
    {"join", "HOST:PORT/CODE", "", "join a match opened with --host or held by gloobix-relay",
     [](HostOptions& o, const std::string& v) -> std::string {
         if (v.empty()) return "expected HOST:PORT/CODE";
         o.join = v;
         return "";
     }},
    {"seats", "LIST", "",
     "with --host: the seats played here (default 1; the others are offered);\n"
     "                      with --join: the seats to take (default the first free), or watch",
     [](HostOptions& o, const std::string& v) -> std::string {
         if (v.empty()) return "expected seat numbers, e.g. 2,3, or watch";
         o.seats = v;
         return "";
     }},
    {"help", nullptr, ", -h, /?", "print this help and exit",
     [](HostOptions& o, const std::string&) { return o.help = true, std::string(); }},
    {"version", nullptr, "", "print the version and exit",
     [](HostOptions& o, const std::string&) { return o.version = true, std::string(); }},
};

// Matches whole names, so an abbreviation such as --head is unknown. The pointer is into the
// static table and stays valid; null means no such option.
const HostOption* find_option(const std::string& name) {
    for (const HostOption& row : kOptions) {
        if (name == row.name) return &row;
    }
    return nullptr;
}

// Asked for help the ways people try first; neither is a switch the game
// knows (its parser passes over both), so they can be the host's.
bool asks_for_help(const std::string& arg) { return arg == "-h" || arg == "/?"; }

// Every argument in turn; the first error ends the scan.
ParseResult parse_each(int argc, char** argv) {
    ParseResult r;
    HostOptions& o = r.options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (asks_for_help(arg)) o.help = true;
        // rfind with position 0 tests the prefix alone. Arguments like /P3 or -p are passed over
        // without error, since the game's parser reads them.
        if (arg.rfind("--", 0) != 0) continue;  // the game's own
        const auto eq = arg.find('=');
        // For --shot=1500:a.png the equals sign is at 6, so the name is the 4 characters from 2,
        // shot. Without one, the name runs to the end. Only the first equals sign counts, so a
        // file name may contain more.
        const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
        const bool has_value = eq != std::string::npos;
        const std::string value = has_value ? arg.substr(eq + 1) : "";
        auto fail = [&](const std::string& why) {
            r.error = "gloobix: " + input::excerpt(arg, 60) + ": " + why;
            return r;
        };
        const HostOption* row = find_option(name);
        if (!row) return fail("unknown option (see --help)");
        // Must come before the missing-value check, because this row has a value shape and would
        // fail there. A bare --host stores an empty address, replacing one from an earlier
        // --host=ADDR:PORT.
        if (row->value_optional() && !has_value) {
            o.host_at = "";
            continue;
        }
        // A value has to be joined with an equals sign: --seed 5 fails here and the 5 isn't looked
        // at.
        if (row->value && !has_value) return fail("needs a value (--" + name + "=...)");
        // Tests for the equals sign and not for text after it, so --mute= fails as well.
        if (!row->value && has_value) return fail("takes no value");
        // read has stored the value when it returns an empty string, so the scan goes on; a later
        // argument for the same single-valued option wins.
        if (std::string why = row->read(o, value); !why.empty()) return fail(why);
    }
    return r;
}

}  // namespace

std::span<const HostOption> host_options() { return kOptions; }

// Ties the optional value to the name host; renaming that row would make its bare form fail. Both
// the parser and the label rely on it.
bool HostOption::value_optional() const { return std::string_view(name) == "host"; }

// Gives --seed=N, --host[=ADDR:PORT] with brackets for the optional value, and --help, -h, /? with
// its aliases. The aliases are shown text only; asks_for_help does the matching.
std::string HostOption::label() const {
    const std::string shown = value ? std::string("=") + value : "";
    return std::string("--") + name + (value_optional() ? "[" + shown + "]" : shown) + aliases;
}

const std::string& help_text() {
    // Built on the first call and kept, so the returned reference stays valid for later callers.
    static const std::string text = [] {
        std::string t = kHelpHead;
        for (const HostOption& row : kOptions) {
            // A row without help words, such as mute, still parses but gets no line; its text sits
            // with volume's.
            if (!row.help) continue;
            // The words start after 22 characters: the indented --seed=N is 10 long and gets 12
            // spaces, while the indented --window-shot=MS:FILE is 23 and grows to 25. Continuation
            // lines in the table's help strings carry their own spaces to line up, so a change of
            // kHelpColumn means changing them too.
            std::string label = "  " + row.label();
            // A label too long for the column keeps two spaces before its words.
            label.resize(label.size() < kHelpColumn + 2 ? kHelpColumn + 2 : label.size() + 2, ' ');
            t += label + row.help + "\n";
        }
        return t + kHelpTail;
    }();
    return text;
}

ParseResult parse_host_options(int argc, char** argv) {
    ParseResult r = parse_each(argc, argv);
    // Help comes before any other check: whatever else the line holds, one
    // asking for help gets it.
    if (!r.error.empty()) {
        // The scan stopped at the error, so a request for help further along hasn't been seen; the
        // whole line is searched again. With --bogus --help the error is dropped and help is set.
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            // --help is compared whole, so --help=1 remains an error.
            if (asks_for_help(arg) || arg == "--help") {
                r.error.clear();
                r.options.help = true;
                return r;
            }
        }
        return r;
    }
    // Checked after the scan, as --headless may come before or after --window-shot.
    const HostOptions& o = r.options;
    // A headless run has no window to save: the file would silently never come.
    if (o.headless && !o.window_shots.empty()) {
        // Names the first shot given, even when there are several, and rebuilds its argument from
        // the parsed values.
        const TimedShot& s = o.window_shots.front();
        r.error = "gloobix: --window-shot=" + std::to_string(s.ms) + ":" + input::excerpt(s.file, 60) +
                  ": a headless run has no window (--shot saves the shown page)";
    }
    return r;
}

}  // namespace host
