#include "host/process/process.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "files/atomic_file.h"
#include "host/headless/headless_frontend.h"
#include "host/media/gif_writer.h"
#include "host/process/directory_files.h"
#include "host/process/output_check.h"
#include "host/process/round_list.h"
#include "host/process/settings.h"
#include "host/process/terminal.h"
#include "host/run/options.h"
#include "host/run/session.h"
#include "host/run/setup_screen.h"
#include "host/sdl/window_frontend.h"

namespace host {

namespace {

class GifRecorder final : public FrameRecorder {
public:
    std::string open(const std::string& path) override { return gif_.open(path); }
    void attach(pc98::Machine& m) override { gif_.attach(m); }
    std::string finish(const pc98::Machine& m) override { return gif_.finish(m); }

private:
    media::GifWriter gif_;
};

// A host error: one line on stderr, status 2, and the game does not start.
int host_error(const std::string& message) {
    std::cerr << "gloobix: " << message << "\n";
    return 2;
}

}  // namespace

namespace {

// The console's bytes to standard output, the terminal told of them.
Session::ConsoleSink console_to_stdout(const HostOptions& o) {
    const bool raw = o.console == ConsoleMode::raw;
    return [raw](std::string_view text) {
        if (!raw) note_console_output(std::string(text));
        std::fwrite(text.data(), 1, text.size(), stdout);
    };
}

// The host's lines come after what the game has written so far.
void note_line(const std::string& line) {
    std::fflush(stdout);
    std::cerr << line << "\n";
}

bool given(const std::vector<std::string>& args, const std::string& option) {
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == option || args[i].rfind(option + "=", 0) == 0) return true;
    }
    return false;
}

// A window run without any switch of the match's own starts at the set-up
// screen: the desktop's menu entry, or the program typed bare. A run that
// is scripted (keys from a file, a stop time) has nobody to ask.
bool asks_for_setup(const std::vector<std::string>& args, const HostOptions& o) {
    if (o.headless || !o.cpu.empty() || !o.input.empty() || o.until) return false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.rfind("--", 0) != 0 && (a[0] == '/' || a[0] == '-')) return false;
    }
    return true;
}

// What the command line leaves open, as the last run left it.
HostOptions with_settings(HostOptions o, const Settings& s, const std::vector<std::string>& args) {
    if (!given(args, "--scale")) o.scale = s.scale;
    if (!given(args, "--volume")) o.volume = s.volume;
    if (!given(args, "--mute")) o.mute = s.muted;
    if (!given(args, "--fullscreen")) o.fullscreen = s.fullscreen;
    return o;
}

class Remembered {
public:
    explicit Remembered(const HostOptions& o) {
        if (o.headless || o.no_settings) return;
        path_ = settings_path();
        const SettingsRead r = read_settings(path_);
        if (!r.note.empty()) {
            // Left as it is, for the person to mend: nothing is written over it.
            std::cerr << r.note << "\n";
            path_.clear();
        } else {
            settings = r.settings;
        }
        memory.window = settings.window;
    }
    // What the window and the screens leave, for the next run.
    void save(const HostOptions& o) {
        if (path_.empty()) return;
        settings.window = memory.window;
        settings.fullscreen = memory.fullscreen;
        settings.volume = memory.volume;
        settings.muted = memory.muted;
        settings.scale = o.scale;
        if (std::string err = write_settings(path_, settings); !err.empty()) {
            std::cerr << "gloobix: the settings are not saved: " << err << "\n";
        }
    }

    Settings settings;
    sdl::WindowMemory memory;

private:
    std::string path_;
};

void set_up(Session& session) {
    session.set_notes(note_line);
    session.set_recorder_maker([] { return std::make_unique<GifRecorder>(); });
}

// Matches set up on the window's own screens, one after another, until a
// person quits. Each is the run the same switches would make.
int play_with_screens(const HostOptions& o, const std::vector<std::string>& args, Remembered& kept) {
    if (std::string err = check_outputs(o); !err.empty()) return host_error(err);
    files::report_file_size_limit_as_error();
    std::unique_ptr<sdl::Window> window = sdl::make_window(&kept.memory);
    if (!window) return host_error("this build has no window; run it with --headless");
    if (std::string err = window->open(o); !err.empty()) return host_error(err);
    {
        DirectoryFileStore files(FilePlaces::standard());
        window->load_font(files);
    }
    const std::vector<std::string> rounds = round_names(FilePlaces::standard());
    SetupScreen screen;
    MatchSetup setup = kept.settings.setup.value_or(MatchSetup{});
    int volume = o.volume;
    screen.start_setup(setup, rounds, volume);
    install_stop_signals();
    int status = 0;
    bool ask = true;
    try {
        // Each pass is a match; the person ends the passes.
        while (true) {
            if (ask) {
                if (window->run_screen(screen) == SetupOutcome::quit) break;
                setup = screen.setup();
                volume = screen.volume();
                kept.settings.setup = setup;
            }
            std::vector<std::string> match_args = {args[0]};
            for (const std::string& a : setup.args()) match_args.push_back(a);
            match_args.insert(match_args.end(), args.begin() + 1, args.end());
            // The set-up's own options (--cpu) as the command line would give them.
            std::vector<char*> argv_of_match;
            for (std::string& a : match_args) argv_of_match.push_back(a.data());
            HostOptions mo = o;
            mo.cpu = parse_host_options(static_cast<int>(argv_of_match.size()), argv_of_match.data()).options.cpu;
            mo.volume = volume;
            window->set_volume(volume);

            Session session(mo, match_args);
            if (std::string err = session.check_seats(); !err.empty()) return host_error(err);
            if (std::string err = session.load(); !err.empty()) return host_error(err);
            set_up(session);
            if (std::string err = window->open(mo); !err.empty()) return host_error(err);
            auto files = std::make_shared<DirectoryFileStore>(FilePlaces::standard(), note_line);
            if (std::string err = session.start(*window, console_to_stdout(mo),
                                                {files, [files] { return files->missing_font_note(); }});
                !err.empty()) {
                return host_error(err);
            }
            const RunEnd end = session.play();
            session.finish();
            if (end.signal) throw StopRequest{end.signal};
            if (session.exit_status(end) == kOutputFailedStatus) status = kOutputFailedStatus;
            if (end.window_closed) {
                // As for any window closed on a match: it was left unfinished.
                if (status == 0) status = end.status;
                break;
            }
            screen.start_after_match();
            const SetupOutcome next = window->run_screen(screen);
            if (next == SetupOutcome::quit) break;
            ask = next == SetupOutcome::change;
            if (ask) screen.start_setup(setup, rounds, volume);
        }
    } catch (const StopRequest& stop) {
        window->shut();
        kept.save(o);
        std::fflush(stdout);
        restore_terminal();
        die_by_signal(stop.signal);
    }
    window->shut();
    kept.save(o);
    std::fflush(stdout);
    restore_terminal();
    return status;
}

}  // namespace

int run(int argc, char** argv) {
    ParseResult parsed = parse_host_options(argc, argv);
    if (!parsed.error.empty()) {
        std::cerr << parsed.error << "\n";
        return 2;
    }
    if (parsed.options.help) {
        std::cout << kHelpText;
        return 0;
    }
    if (parsed.options.version) {
        std::cout << kVersionText;
        return 0;
    }
    const std::vector<std::string> args(argv, argv + argc);
    Remembered kept(parsed.options);
    const HostOptions o = parsed.options.headless ? parsed.options : with_settings(parsed.options, kept.settings, args);
    if (asks_for_setup(args, o)) return play_with_screens(o, args, kept);

    Session session(o, args);
    if (std::string err = session.check_seats(); !err.empty()) return host_error(err);
    if (std::string err = check_outputs(o); !err.empty()) return host_error(err);
    if (std::string err = session.load(); !err.empty()) return host_error(err);
    // A write past the file size limit fails like any other and is said,
    // rather than ending the process.
    files::report_file_size_limit_as_error();
    set_up(session);

    std::unique_ptr<sdl::Window> window;
    std::unique_ptr<Frontend> headless;
    if (o.headless) {
        headless = headless::make_headless_frontend(check_stop_signal);
    } else {
        window = sdl::make_window(&kept.memory);
        if (!window) return host_error("this build has no window; run it with --headless");
    }
    Frontend& frontend = window ? static_cast<Frontend&>(*window) : *headless;
    if (std::string err = frontend.open(o); !err.empty()) return host_error(err);

    auto files = std::make_shared<DirectoryFileStore>(FilePlaces::standard(), note_line);
    if (std::string err =
            session.start(frontend, console_to_stdout(o), {files, [files] { return files->missing_font_note(); }});
        !err.empty()) {
        return host_error(err);
    }

    install_stop_signals();
    const RunEnd end = session.play();
    session.finish();
    if (window) {
        window->shut();
        kept.save(o);
    }
    std::fflush(stdout);
    restore_terminal();
    if (end.signal) die_by_signal(end.signal);
    return session.exit_status(end);
}

}  // namespace host
