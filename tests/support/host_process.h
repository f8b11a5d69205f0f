#pragma once
// Runs the built program in a scratch directory, with an environment of
// its own, under a pseudo-terminal, or on a virtual display.
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

// In a child: becomes build/gloobix with `args`, or ends with status 127.
[[noreturn]] void exec_game(const std::vector<std::string>& args);

struct ProcessResult {
    int status = -1;  // exit status; 128 + n when killed by signal n
    std::string out;  // standard output, byte for byte
};

// A fresh directory holding the built font (unless told not to), removed
// afterwards.
class GameDir {
public:
    explicit GameDir(bool with_font = true);
    ~GameDir();
    GameDir(const GameDir&) = delete;
    GameDir& operator=(const GameDir&) = delete;
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    void write(const std::string& name, const std::string& text) const;
    std::string read(const std::string& name) const;

private:
    std::string dir_;
};

// `program` (a path) with `args` in `dir`; `env` lines as NAME=VALUE;
// stderr goes to dir/stderr.txt.
ProcessResult run_program_in(const GameDir& dir, const std::string& program, const std::vector<std::string>& args,
                             const std::vector<std::string>& env = {});
// The same for build/gloobix.
ProcessResult run_game_in(const GameDir& dir, const std::vector<std::string>& args,
                          const std::vector<std::string>& env = {});

// A copy of the built program in dir/`folder` (made), so that a run finds
// nothing beside the program unless the test puts it there; its path.
std::string copy_program(const GameDir& dir, const std::string& folder);

// A run started and left running: standard output to dir/stdout.txt,
// stderr to dir/stderr.txt, no input.
struct StartOptions {
    long file_size_limit = 0;  // bytes, as `ulimit -f` sets it; 0: none
    // Run as the user nobody when the test runs as root, for whom no
    // folder is read-only (the game dir must then be open to others).
    bool unprivileged = false;
    long memory_limit = 0;  // bytes of address space, as `ulimit -v` sets it; 0: none
};
struct Started {
    int pid = -1;
    void signal(int sig) const;
    // Waits for the end; the status as ProcessResult's.
    int wait() const;
};
Started start_game_in(const GameDir& dir, const std::vector<std::string>& args, const StartOptions& how = {});

// The same with a virtual display when there is no display: xvfb-run in
// front. False (and nothing run) when neither is there.
bool can_open_windows();
ProcessResult run_windowed_in(const GameDir& dir, const std::vector<std::string>& args,
                              const std::vector<std::string>& env = {});

// The same on a virtual display of its own of `screen` ("1366x768") with no
// window manager; once the run has written dir/`grab_once` (within a
// minute; a loaded machine only makes it later) the whole screen is saved
// to dir/root.xwd (when xwd is there). False when xvfb-run is not.
bool can_open_screens();
ProcessResult run_on_screen_in(const GameDir& dir, const std::vector<std::string>& args, const std::string& screen,
                               const std::string& grab_once, const std::vector<std::string>& env = {});

}  // namespace testing_support

namespace testing_support {

// A display for windows: the one there is, or an Xvfb started (and ended)
// by this object. Empty name when neither can be had.
// Starts an Xvfb with one screen of `screen` ("1920x1080x24") that takes
// no TCP clients; its pid (-1 when it could not be started), `display` set
// to its name once it accepts clients.
int start_xvfb(const std::string& screen, std::string& display);

class VirtualDisplay {
public:
    // `own`: always an Xvfb of its own, so that the test may end it.
    explicit VirtualDisplay(bool own = false);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    const std::string& name() const { return name_; }
    // Ends the Xvfb it started, at once: its clients lose their connection.
    void kill_server();

private:
    std::string name_;
    int pid_ = -1;
};

// Runs build/gloobix in `dir` with DISPLAY=`display`, its standard output
// a pseudo-terminal; `signal` (if not 0) is sent to it as soon as `ready`
// says so (asked every 10 ms; after a minute it is sent anyway). Everything
// it wrote to the terminal comes back.
ProcessResult run_on_terminal(const GameDir& dir, const std::vector<std::string>& args, const std::string& display,
                              int signal, const std::function<bool()>& ready = {});

}  // namespace testing_support
