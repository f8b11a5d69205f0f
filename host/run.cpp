#include "host/run.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "host/console_text.h"
#include "host/cpu_player.h"
#include "host/directory_files.h"
#include "host/exit_shot.h"
#include "host/frontend.h"
#include "host/key_feed.h"
#include "host/key_script.h"
#include "host/options.h"
#include "host/screenshot.h"
#include "host/terminal.h"
#include "machine/machine.h"
#include "src/app/lifecycle.h"

namespace host {

namespace {

bool read_file(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return !in.bad();
}

// Runs the game's main with the machine set up; returns the exit status.
int run_game(int argc, char** argv) {
    try {
        return gloobix::main(argc, argv);
    } catch (const pc98::ProgramExit& e) {
        return e.status;
    }
}

}  // namespace

int run(int argc, char** argv) {
    ParseResult parsed = parse_host_options(argc, argv);
    if (!parsed.error.empty()) {
        std::cerr << parsed.error << "\n";
        return 2;
    }
    HostOptions& o = parsed.options;
    const CpuListResult cpu_list = o.cpu.empty() ? CpuListResult{} : parse_cpu_list(o.cpu);
    if (!cpu_list.error.empty()) {
        std::cerr << "gloobix: --cpu=" << o.cpu << ": " << cpu_list.error << "\n";
        return 2;
    }
    const bool cpu_play = cpu_list.seats.any();
    if (o.help) {
        std::cout << kHelpText;
        return 0;
    }
    if (o.version) {
        std::cout << kVersionText;
        return 0;
    }

    KeyScript script;
    if (!o.input.empty()) {
        std::string text;
        if (!read_file(o.input, text)) {
            std::cerr << "gloobix: --input=" << o.input << ": cannot read the file\n";
            return 2;
        }
        KeyScriptResult ks = parse_key_script(text);
        if (!ks.error.empty()) {
            std::cerr << "gloobix: --input=" << o.input << ": " << ks.error << "\n";
            return 2;
        }
        script = std::move(ks.script);
    }

    std::unique_ptr<Frontend> frontend = o.headless ? make_headless_frontend() : make_window_frontend();
    if (!frontend) {
        std::cerr << "gloobix: this build has no window; run it with --headless\n";
        return 2;
    }
    if (std::string err = frontend->open(o); !err.empty()) {
        std::cerr << "gloobix: " << err << "\n";
        return 2;
    }

    pc98::MachineConfig config;
    config.calendar_start = std::time(nullptr);
    config.seed_override = o.seed ? o.seed : script.seed;
    // A recording must name the seed the run used, so it is fixed here to the
    // value the game would have taken from the clock.
    // So does a match of computer players, whose choices follow from it.
    if (!config.seed_override && (!o.record.empty() || cpu_play)) {
        config.seed_override = static_cast<std::uint16_t>(config.calendar_start & 0xFFFF);
    }
    pc98::Machine& m = pc98::machine();
    m.reset(config);
    m.set_file_store(std::make_shared<DirectoryFileStore>());

    ConsoleTranslator translator;
    const bool raw = o.console == ConsoleMode::raw;
    m.console.set_sink([&](std::uint8_t b) {
        if (raw) {
            std::fputc(b, stdout);
        } else {
            const std::string s = translator.feed(b);
            note_console_output(s);
            std::fwrite(s.data(), 1, s.size(), stdout);
        }
    });

    KeyFeed& feed = key_feed();
    if (!o.record.empty() && !feed.start_recording(o.record, *config.seed_override)) {
        std::cerr << "gloobix: --record=" << o.record << ": cannot write the file\n";
        return 2;
    }
    feed.schedule(script);
    std::unique_ptr<CpuPlayers> cpu_players;
    if (cpu_play) {
        cpu_players = start_cpu_players(m, CpuSettings{cpu_list.seats, *config.seed_override, o.headless, o.cpu_stats});
    }

    int shot_failures = 0;
    for (const Shot& s : o.shots) {
        m.clock.schedule(s.ms * pc98::kMilli, pc98::EventKind::observer, [&m, s, &shot_failures] {
            if (std::string err = write_png(s.file, capture_shown_page(m)); !err.empty()) {
                std::cerr << "gloobix: --shot: " << err << "\n";
                ++shot_failures;
            }
        });
    }
    if (o.until) {
        m.clock.set_stop_time(*o.until * pc98::kMilli);
    } else if (o.headless && !cpu_play) {
        m.clock.set_stop_time((feed.last_event_ms() + kIdleStopMs) * pc98::kMilli);
    } else if (o.headless) {
        m.clock.set_stop_time(std::max(feed.last_event_ms() + kIdleStopMs, kCpuStopMs) * pc98::kMilli);
    }

    ExitShot exit_shot;
    if (!o.exit_shot.empty()) exit_shot.attach(m);

    install_stop_signals();
    frontend->attach(m);
    int status;
    int stop_signal = 0;
    try {
        status = run_game(argc, argv);
    } catch (const pc98::MachineStopped&) {
        status = 0;
        if (!o.until && cpu_play) {
            std::cerr << "gloobix: stopped after " << kCpuStopMs / 3600000
                      << " hours of machine time without the end of the match\n";
        } else if (!o.until) {
            std::cerr << "gloobix: stopped after " << kIdleStopMs / 1000 << " s of machine time without input\n";
        }
    } catch (const WindowClosed& closed) {
        status = closed.status;
    } catch (const StopSignal& stop) {
        status = 128 + stop.signal;
        stop_signal = stop.signal;
    }
    if (!o.exit_shot.empty()) {
        if (std::string err = exit_shot.write(m, o.exit_shot); !err.empty()) {
            std::cerr << "gloobix: --shot-at-exit: " << err << "\n";
        }
    }
    if (o.report_time) std::cerr << "gloobix: virtual time " << m.clock.now() / pc98::kMilli << " ms\n";
    const std::string tail = raw ? "" : translator.finish();
    std::fwrite(tail.data(), 1, tail.size(), stdout);
    std::fflush(stdout);
    frontend->close();
    feed.stop_recording();
    if (cpu_players && !cpu_players->write_stats()) {
        std::cerr << "gloobix: --cpu-stats=" << o.cpu_stats << ": cannot write the file\n";
    }
    m.console.set_sink(nullptr);
    restore_terminal();
    (void)shot_failures;
    if (stop_signal) die_by_signal(stop_signal);
    return status;
}

}  // namespace host
