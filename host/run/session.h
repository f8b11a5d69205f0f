#pragma once
// One run of the program on the machine, from its command line to its exit
// status: the options and inputs checked, the machine's set-up, its key feed
// and key sources, shots and stop times, the game played to its end and what
// is written afterwards. It knows no process, terminal or wall clock; its
// driver lends it those (Lent), so the same run can be driven by a POSIX
// process or a web page, shown in a window or on nothing.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/input/key_feed.h"
#include "host/input/key_script.h"
#include "host/input/key_source.h"
#include "host/media/exit_shot.h"
#include "host/run/console_text.h"
#include "host/run/frontend.h"
#include "host/run/options.h"
#include "machine/disk.h"
#include "machine/machine.h"

namespace host {

// A headless run stops by itself this long (virtual) after the last key
// event it was given, when nothing else stops it.
constexpr unsigned long long kIdleStopMs = 10ull * 60 * 1000;
// A headless match with computer players that has not ended after this long
// (virtual) is stuck; it is stopped.
constexpr unsigned long long kCpuStopMs = 4ull * 60 * 60 * 1000;

// The status of a run that could not write an output it was asked for,
// whatever the game's own status would have been (a signal's stays).
constexpr int kOutputFailedStatus = 3;
// The status of a run that ran out of memory (the outputs are closed as on
// any other ending).
constexpr int kOutOfMemoryStatus = 4;

// The DOS files the game opens, lent by whoever drives the run: the host's
// directory for a process, the page's own files for a web page.
struct LentFiles {
    std::shared_ptr<pc98::FileStore> store;
    // What the store has to say once the run is over (a font it could not
    // find, say), or an empty string; may be left unset.
    std::function<std::string()> closing_note;
};

// A recording of the run's pictures (--gif), made by whoever drives the run
// with the means it has; the session opens it before the game starts and
// finishes it once the run is over.
class FrameRecorder {
public:
    virtual ~FrameRecorder() = default;
    // Creates the file; an empty string or why not.
    virtual std::string open(const std::string& path) = 0;
    // Looks at the machine's pictures from now on.
    virtual void attach(pc98::Machine& m) = 0;
    // Ends the recording at the machine's time now; an empty string or why
    // the file is not whole.
    virtual std::string finish(const pc98::Machine& m) = 0;
};

// How a run ended.
struct RunEnd {
    int status = 0;
    int signal = 0;              // the host signal that ended the run, if any
    bool window_closed = false;  // the person closed the window
};

// The status of a run refused before the game starts: a bad option, an
// input that cannot be read, an output that could not be written.
constexpr int kRefusedStatus = 2;

// The console's bytes as the host shows them (translated or raw), and the
// help and version texts.
using ConsoleSink = std::function<void(std::string_view)>;
// The host's own one-line messages while and after the game runs (without
// the newline); std::cerr unless set.
using NoteSink = std::function<void(const std::string&)>;
// Where --gif recordings come from; without it --gif is refused.
using RecorderMaker = std::function<std::unique_ptr<FrameRecorder>()>;

// A match shared with other machines (--host, --join), as a driver that
// can reach them makes it.
class SharedMatch {
public:
    virtual ~SharedMatch() = default;
    // Meets the room before the run: the room decides the game's switches,
    // the seed and the seats, so `o` and `args` may change. `files` are the
    // DOS files the run would open, for the agreement. An empty string, or
    // the one line that refuses the run. The front end the run will be
    // shown on (may be null) shows the room while it waits, and the match's
    // room afterwards; it throws WindowClosed when its person leaves.
    virtual std::string meet(HostOptions& o, std::vector<std::string>& args, pc98::FileStore& files,
                             const NoteSink& notes, Frontend* shown) = 0;
    // The source that plays this machine's part in the match.
    virtual std::unique_ptr<input::KeySource> peer() = 0;
    // Once the run is over.
    virtual void close() = 0;
};

// What a driver (a process, a page) lends its run: the means it has that
// the run itself has not.
struct Lent {
    ConsoleSink console;
    NoteSink notes;
    // The DOS files, made once the run's outputs are to be checked.
    std::function<LentFiles()> files;
    // Where the DOS files would read a file of this name from, as a path
    // of the host's, or empty (nowhere, or no host files); may be unset.
    // Outputs are kept off those files.
    std::function<std::string(const std::string&)> read_from;
    RecorderMaker make_recorder;
    // Throws StopRequest when the run is to end (a process's signals); may
    // be unset.
    std::function<void()> stop_check;
    // The front end the options ask for; null when the driver has none.
    std::function<std::unique_ptr<Frontend>(const HostOptions&)> frontend;
    // Matches across machines; unset where the driver cannot reach them.
    std::function<std::unique_ptr<SharedMatch>()> shared_match;
};

// The whole run from its command line (program name first): the options
// and what the run takes in checked, the game started, played and finished.
// Its status is the one the process ends with.
RunEnd run_session(std::vector<std::string> args, const Lent& lent);

class Session {
public:
    // `args` is the whole command line, program name first, as the game sees it.
    Session(HostOptions options, std::vector<std::string> args);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Each check of what the run takes in returns an empty string, or the
    // one line that refuses the run (exit status 2): the computer players'
    // seats (only those that play in the match the switches ask for), then
    // the inputs.
    std::string check_seats();
    // The computer players can read the screen in the font the game will
    // load from `files` (checked once the seats are).
    std::string check_font(pc98::FileStore& files);
    std::string load();
    // Key scripts may also come as text (a page has no files to name).
    void use_key_script(input::KeyScript script) { script_ = std::move(script); }
    // One more source of keys (a player at another machine, say), attached
    // after the options' own when the run starts.
    // Its keys may come at any moment, so headless such a run stops as a
    // computer match does.
    void add_key_source(std::unique_ptr<input::KeySource> source) {
        sources_.push_back(std::move(source));
        keys_from_elsewhere_ = true;
    }

    void set_notes(NoteSink notes) { notes_ = std::move(notes); }
    void set_recorder_maker(RecorderMaker make) { make_recorder_ = std::move(make); }

    // Sets the machine up and hooks the front end on; an empty string or why
    // not. The game opens its files from `files`.
    std::string start(Frontend& frontend, ConsoleSink console, LentFiles files);
    // Plays the program to its end, however it comes.
    RunEnd play();
    // What is written once the run is over: the exit shot, the recording,
    // the computer players' figures; the console's last bytes. Every output
    // that could not be written is named in a note, and so is a shot whose
    // time never came.
    void finish();
    // Whether an output could not be written: the run then ends with
    // kOutputFailedStatus.
    bool output_failed() const { return output_failed_; }
    // Says an output's failure (the line after "gloobix: ").
    void output_failure(const std::string& line);
    void note(const std::string& line) const;
    // Lends the front end the run's stop check, notes and failure reports.
    void lend_to(Frontend& frontend, std::function<void()> stop_check);
    // The status the process ends with.
    int exit_status(const RunEnd& end) const;

    const HostOptions& options() const { return options_; }
    bool computer_play() const { return computer_play_; }
    // The run's own key feed, once started.
    input::KeyFeed* key_feed() { return feed_.get(); }

private:
    int run_game();
    void schedule_shots(pc98::Machine& m);

    HostOptions options_;
    std::vector<std::string> args_;
    input::KeyScript script_;
    std::unique_ptr<input::KeySource> computer_players_;
    bool computer_play_ = false;
    bool keys_from_elsewhere_ = false;
    std::unique_ptr<input::KeyFeed> feed_;
    // Every source attached, in the order attached; the person is the front end's.
    std::vector<std::unique_ptr<input::KeySource>> sources_;
    ConsoleSink console_;
    ConsoleTranslator translator_;
    // Made only for --shot-at-exit: its two copies of the page are a quarter
    // megabyte to fault in.
    std::unique_ptr<media::ExitShot> exit_shot_;
    RecorderMaker make_recorder_;
    std::unique_ptr<FrameRecorder> recorder_;
    Frontend* frontend_ = nullptr;
    NoteSink notes_;
    std::function<std::string()> files_closing_note_;
    std::vector<bool> shot_taken_;
    bool output_failed_ = false;
};

}  // namespace host
