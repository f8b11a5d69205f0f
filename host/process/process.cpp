#include "host/process/process.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "files/atomic_file.h"
#include "host/headless/headless_frontend.h"
#include "host/media/gif_writer.h"
#include "host/net/lobby.h"
#include "host/net/ws_reach.h"
#include "host/process/directory_files.h"
#include "host/process/large_pages.h"
#include "host/process/round_list.h"
#include "host/process/settings.h"
#include "host/process/terminal.h"
#include "host/run/output_check.h"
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

bool given(const std::vector<std::string>& args, const std::string& option) {
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == option || args[i].rfind(option + "=", 0) == 0) return true;
    }
    return false;
}

// A window run without any switch of the match's own starts at the set-up
// screen: the desktop's menu entry, or the program typed bare. A run that
// is scripted (keys from a file, a stop time) has nobody to ask, and one
// that joins a room plays the room's match.
bool asks_for_setup(const std::vector<std::string>& args, const HostOptions& o) {
    if (o.headless || !o.cpu.empty() || !o.input.empty() || o.until || !o.join.empty()) return false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.rfind("--", 0) != 0 && (a[0] == '/' || a[0] == '-')) return false;
    }
    return true;
}

// What a window remembers between runs, read before and written after.
class Remembered {
public:
    explicit Remembered(const HostOptions& o) : scale_(o.scale) {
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

    // The command line with what it leaves open as the last run left it:
    // host options, which the game passes over.
    std::vector<std::string> with_settings(std::vector<std::string> args) {
        std::vector<std::string> more;
        if (!given(args, "--scale") && settings.scale > 0) {
            more.push_back("--scale=" + std::to_string(settings.scale));
            scale_ = settings.scale;
        }
        if (!given(args, "--volume")) more.push_back("--volume=" + std::to_string(settings.volume));
        if (!given(args, "--mute") && settings.muted) more.emplace_back("--mute");
        if (!given(args, "--fullscreen") && settings.fullscreen) more.emplace_back("--fullscreen");
        args.insert(args.begin() + 1, more.begin(), more.end());
        return args;
    }

    // What the window and the screens leave, for the next run.
    void save() {
        if (path_.empty()) return;
        settings.window = memory.window;
        settings.fullscreen = memory.fullscreen;
        settings.volume = memory.volume;
        settings.muted = memory.muted;
        settings.scale = scale_;
        if (std::string err = write_settings(path_, settings); !err.empty()) {
            std::cerr << "gloobix: the settings are not saved: " << err << "\n";
        }
    }

    Settings settings;
    sdl::WindowMemory memory;

private:
    std::string path_;
    int scale_ = 0;
};

// The one window of a run of matches, lent to each match's run, which
// neither owns nor closes it.
class Borrowed final : public Frontend {
public:
    explicit Borrowed(sdl::Window& window) : window_(window) {}
    std::string open(const HostOptions& o) override {
        // The match's own stop check, lines and output failures.
        window_.lend([this] { check_stop(); }, [this](const std::string& l) { note(l); },
                     [this](const std::string& l) { output_failed(l); });
        return window_.open(o);
    }
    void attach(pc98::Machine& m) override { window_.attach(m); }
    void close() override { window_.close(); }
    std::string write_failure() const override { return window_.write_failure(); }
    void poll_stop() override { window_.poll_stop(); }
    input::KeySource* person() override { return window_.person(); }
    WaitMove show_waiting(const RoomView& room) override { return window_.show_waiting(room); }
    void show_room(const RoomView& room) override { window_.show_room(room); }
    void held() override { window_.held(); }

private:
    sdl::Window& window_;
};

// A match shared with other machines in a window: the window opens first,
// so the room's waiting is shown in it rather than on the terminal.
RunEnd play_shared(const std::vector<std::string>& args, const Lent& lent, Remembered& kept) {
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& a : copy) argv.push_back(a.data());
    const HostOptions o = parse_host_options(static_cast<int>(argv.size()), argv.data()).options;
    if (std::string err = check_outputs(o); !err.empty()) {
        lent.notes("gloobix: " + err);
        return RunEnd{kRefusedStatus, 0};
    }
    std::unique_ptr<sdl::Window> window = sdl::make_window(&kept.memory);
    if (!window) {
        lent.notes("gloobix: this build has no window; run it with --headless");
        return RunEnd{kRefusedStatus, 0};
    }
    window->lend(lent.stop_check, lent.notes, lent.notes);
    if (std::string err = window->open(o); !err.empty()) {
        lent.notes("gloobix: " + err);
        return RunEnd{kRefusedStatus, 0};
    }
    {
        DirectoryFileStore files(FilePlaces::standard());
        window->load_font(files);
    }
    Lent each = lent;
    each.frontend = [&window](const HostOptions&) { return std::make_unique<Borrowed>(*window); };
    const RunEnd end = run_session(args, each);
    window->shut();
    return end;
}

// Matches set up on the window's own screens, one after another, until a
// person quits. Each is the run its switches make.
RunEnd play_with_screens(const std::vector<std::string>& args, const Lent& lent, Remembered& kept) {
    std::vector<char*> argv;
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    const HostOptions o = parse_host_options(static_cast<int>(argv.size()), argv.data()).options;
    auto refuse = [&lent](const std::string& why) {
        lent.notes("gloobix: " + why);
        return RunEnd{kRefusedStatus, 0};
    };
    if (std::string err = check_outputs(o); !err.empty()) return refuse(err);
    std::unique_ptr<sdl::Window> window = sdl::make_window(&kept.memory);
    if (!window) return refuse("this build has no window; run it with --headless");
    auto own_lending = [&] { window->lend(lent.stop_check, lent.notes, lent.notes); };
    own_lending();
    if (std::string err = window->open(o); !err.empty()) return refuse(err);
    {
        DirectoryFileStore files(FilePlaces::standard());
        window->load_font(files);
    }
    const std::vector<std::string> rounds = round_names(FilePlaces::standard());
    MatchSetup setup = kept.settings.setup.value_or(MatchSetup{});
    int volume = o.volume;
    SetupScreen screen;
    screen.start_setup(setup, rounds, volume);
    Lent each = lent;
    each.frontend = [&window](const HostOptions&) { return std::make_unique<Borrowed>(*window); };
    RunEnd result;
    bool ask = true;
    try {
        // Each pass is a match; the person ends the passes.
        while (true) {
            if (ask) {
                if (window->run_screen(screen) == SetupOutcome::quit) break;
                setup = screen.setup();
                volume = screen.volume();
                kept.settings.setup = setup;
                window->set_volume(volume);
            }
            std::vector<std::string> match_args = {args[0]};
            for (const std::string& a : setup.args()) match_args.push_back(a);
            match_args.insert(match_args.end(), args.begin() + 1, args.end());
            const RunEnd end = run_session(match_args, each);
            own_lending();
            if (end.signal || end.status == kRefusedStatus) {
                result = end;
                break;
            }
            if (end.status == kOutputFailedStatus) result.status = kOutputFailedStatus;
            if (end.window_closed) {
                // As for any window closed on a match: it was left unfinished.
                if (result.status == 0) result.status = end.status;
                break;
            }
            screen.start_after_match();
            const SetupOutcome next = window->run_screen(screen);
            if (next == SetupOutcome::quit) break;
            ask = next == SetupOutcome::change;
            if (ask) screen.start_setup(setup, rounds, volume);
        }
    } catch (const StopRequest& stop) {
        result = RunEnd{128 + stop.signal, stop.signal};
    }
    window->shut();
    return result;
}

}  // namespace

int run(int argc, char** argv) {
    // A write past the file size limit fails like any other and is said,
    // rather than ending the process.
    files::report_file_size_limit_as_error();
    install_stop_signals();
    // The host's lines come after what the game has written so far.
    auto note = [](const std::string& line) {
        std::fflush(stdout);
        std::cerr << line << "\n";
    };
    Lent lent;
    lent.console = [](std::string_view text) {
        note_console_output(std::string(text));
        std::fwrite(text.data(), 1, text.size(), stdout);
    };
    lent.notes = note;
    lent.files = [note] {
        auto files = std::make_shared<DirectoryFileStore>(FilePlaces::standard(), note);
        return LentFiles{files, [files] { return files->missing_font_note(); }};
    };
    lent.read_from = [](const std::string& name) { return DirectoryFileStore(FilePlaces::standard()).find(name); };
    lent.make_recorder = [] { return std::make_unique<GifRecorder>(); };
    lent.stop_check = check_stop_signal;
    lent.shared_match = [] { return std::make_unique<net::Meeting>(net::make_ws_reach()); };
    lent.frontend = [](const HostOptions& o) {
        return o.headless ? headless::make_headless_frontend() : sdl::make_window_frontend();
    };
    std::vector<std::string> args(argv, argv + argc);
    const ParseResult parsed = parse_host_options(argc, argv);
    RunEnd end;
    const bool plays = parsed.error.empty() && !parsed.options.help && !parsed.options.version;
    // The computer players' maps are what fills a heap; a run without them
    // would pay a large page's clearing for what a few small ones hold.
    if (plays && !parsed.options.cpu.empty()) heap_on_large_pages();
    try {
        if (plays && !parsed.options.headless) {
            // A window: what it remembers, and perhaps the set-up screen first.
            Remembered kept(parsed.options);
            args = kept.with_settings(args);
            if (asks_for_setup(args, parsed.options)) {
                end = play_with_screens(args, lent, kept);
            } else if (parsed.options.host_at || !parsed.options.join.empty()) {
                end = play_shared(args, lent, kept);
            } else {
                lent.frontend = [&kept](const HostOptions&) -> std::unique_ptr<Frontend> {
                    return sdl::make_window(&kept.memory);
                };
                end = run_session(args, lent);
            }
            kept.save();
        } else {
            end = run_session(args, lent);
        }
    } catch (const std::bad_alloc&) {
        // Out of memory before the game or after it (within it the session
        // ends the run itself as any other).
        note("gloobix: out of memory");
        end.status = kOutOfMemoryStatus;
    }
    std::fflush(stdout);
    restore_terminal();
    if (end.signal) die_by_signal(end.signal);
    return end.status;
}

}  // namespace host
