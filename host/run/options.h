#pragma once
// The host options (every argument that starts with "--"); the game's own
// switches are left for the game.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace host {

enum class ConsoleMode { utf8, raw };
enum class Aspect { square, four_by_three };

// A picture asked for at a moment of virtual time (--shot, --window-shot).
struct TimedShot {
    std::uint64_t ms;
    std::string file;
};

struct HostOptions {
    bool headless = false;
    std::optional<std::uint16_t> seed;
    std::string input;
    std::string record;
    std::vector<TimedShot> shots;
    std::vector<TimedShot> window_shots;  // what the window shows, scaled, as RGB
    std::optional<std::uint64_t> until;
    std::string exit_shot;     // the picture left on the screen when the run ends
    std::string gif;           // every frame of the run as an animated GIF
    bool report_time = false;  // the virtual time at the end, on stderr
    std::string wav;
    ConsoleMode console = ConsoleMode::utf8;
    std::string cpu;        // as given; checked by the computer players
    std::string cpu_stats;  // the computer players' figures go here at the end
    int scale = 0;          // 0: fit (opens at the largest whole factor that fits, then fills)
    int volume = 100;       // the sound card's, 0-100; the WAV file stays full scale
    bool mute = false;
    Aspect aspect = Aspect::square;
    bool fullscreen = false;
    bool pause_on_blur = false;  // the window's focus lost stops the machine's clock
    bool no_settings = false;    // the remembered window and set-up are neither read nor written
    // Play across machines: open a match for others (at ADDR:PORT, or the
    // default when empty), or join one (HOST:PORT/CODE); which seats.
    std::optional<std::string> host_at;
    std::string join;
    std::string seats;
    bool help = false;
    bool version = false;
};

struct ParseResult {
    HostOptions options;
    std::string error;  // one line naming the option; empty when all is well
};

ParseResult parse_host_options(int argc, char** argv);

// One host option: how it is named, shown and read. A new option is a row
// of the table in options.cpp (and a field above); parsing, --help, the
// manual page's check and the page's list of switches all follow it.
struct HostOption {
    const char* name;     // without the dashes
    const char* value;    // the value's shape as --help shows it ("MS:FILE"); null for a flag
    const char* aliases;  // other ways to ask, as --help shows them after the name (", -h"), or ""
    // The rest of its --help line, and any lines under it whole; null when
    // another option's line tells of it.
    const char* help;
    // Takes the value (empty for a flag) into the options; empty, or why
    // the value is refused.
    std::string (*read)(HostOptions& options, const std::string& value);

    // "--name=VALUE" and the aliases, as --help shows it ("--name[=VALUE]"
    // when the value may be left out).
    std::string label() const;
    // Whether the option may come without its value (--host).
    bool value_optional() const;
};

// Every host option, in the order --help lists them.
std::span<const HostOption> host_options();
const std::string& help_text();

extern const char* const kVersionText;

}  // namespace host
