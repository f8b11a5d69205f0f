/*
 * Starts child processes for tests and turns the way they end into a status number. One route
 * builds an sh command line with command and lets run_shell read its standard output to the end;
 * the other forks, prepares the child and calls exec_game. A GameDir is the working directory on
 * both routes and must outlive the run. start_game_in returns while the program still runs, so its
 * caller has to call Started::wait to collect it. A VirtualDisplay can supply the display name for
 * run_on_terminal and ends only a server it started itself.
 */
#include "tests/support/host_process.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

namespace fs = std::filesystem;

namespace {

// Inside single quotes sh treats nothing as special except the closing quote, so each quote in `s`
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. The result
// can be quoted again, which run_on_screen_in relies on for its nested script.
std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// If popen fails, the result keeps its defaults: status -1 and no output.
ProcessResult run_shell(const std::string& cmd) {
    ProcessResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int st = pclose(p);
    // A program killed under the shell usually arrives as the shell's own exit status 128 + n; the
    // signal branch covers a shell that was itself killed or replaced by the program.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : -1;
    return r;
}

// Builds cd 'dir/' && env 'A=B' prefix 'program' 'arg' with its redirections; when cd fails,
// nothing is run. `prefix` goes in unquoted so that it can hold several words, and it must bring
// its own quotes and end in a space. Being run by env, it sees the variables too.
std::string command(const GameDir& dir, const std::string& prefix, const std::string& program,
                    const std::vector<std::string>& args, const std::vector<std::string>& env) {
    std::string cmd = "cd " + quote(dir.path("")) + " && env";
    for (const auto& e : env) cmd += " " + quote(e);
    cmd += " " + prefix + quote(program);
    for (const auto& a : args) cmd += " " + quote(a);
    return cmd + " 2>" + quote(dir.path("stderr.txt")) + " </dev/null";
}

}  // namespace

void exec_game(const std::vector<std::string>& args) {
    std::vector<std::string> all = {GLOOBIX_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    // These pointers lead into the strings of `all`, which must not change from here until execv.
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and the unflushed stdio buffers
    // that the child inherited from the test.
    _exit(127);
}

GameDir::GameDir(bool with_font) {
    std::string templ = (fs::temp_directory_path() / "gloobix-host-XXXXXX").string();
    // mkdtemp replaces the six X in place, so it needs the writable buffer, and it opens the
    // directory to its owner only.
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = templ;
    if (with_font) fs::copy_file(std::string(GLOOBIX_BUILD_DIR) + "/gloob.fnt", path("gloob.fnt"));
}

GameDir::~GameDir() {
    // With an error code, a removal that fails does not throw out of the destructor.
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

void GameDir::write(const std::string& name, const std::string& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
}

// A missing file reads as an empty string, just as an empty file does.
std::string GameDir::read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

ProcessResult run_program_in(const GameDir& dir, const std::string& program, const std::vector<std::string>& args,
                             const std::vector<std::string>& env) {
    return run_shell(command(dir, "", program, args, env));
}

ProcessResult run_game_in(const GameDir& dir, const std::vector<std::string>& args,
                          const std::vector<std::string>& env) {
    return run_program_in(dir, GLOOBIX_BINARY, args, env);
}

std::string copy_program(const GameDir& dir, const std::string& folder) {
    fs::create_directories(dir.path(folder));
    std::string program = dir.path(folder + "/gloobix");
    fs::copy_file(GLOOBIX_BINARY, program, fs::copy_options::overwrite_existing);
    return program;
}

// The parent returns at once; everything after the fork check runs in the child. There each step
// that exec_game depends on comes first, and a failure to enter the directory, open the streams or
// drop privileges ends the child with 127.
Started start_game_in(const GameDir& dir, const std::vector<std::string>& args, const StartOptions& how) {
    Started s;
    s.pid = fork();
    if (s.pid != 0) return s;
    if (chdir(dir.path("").c_str()) != 0) _exit(127);
    if (how.file_size_limit > 0) {
        // Soft and hard limit are set together, so an unprivileged program cannot raise the limit
        // again. It also covers stdout.txt and stderr.txt.
        rlimit limit{static_cast<rlim_t>(how.file_size_limit), static_cast<rlim_t>(how.file_size_limit)};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (how.memory_limit > 0) {
        rlimit limit{static_cast<rlim_t>(how.memory_limit), static_cast<rlim_t>(how.memory_limit)};
        setrlimit(RLIMIT_AS, &limit);
    }
    // The test's own handlers and blocked signals are not the program's.
    signal(SIGINT, SIG_DFL);
    // exec resets caught signals by itself but hands ignored ones on, so an ignore set in the test
    // would otherwise reach the program.
    signal(SIGTERM, SIG_DFL);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    // The group goes first, because after setuid the process may no longer change it. The output
    // files are already open by now, so they stay writable for the new user.
    if (how.unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(127);
    exec_game(args);
}

void Started::signal(int sig) const { kill(pid, sig); }

// A child can be collected once; a second call finds none and returns -1. An end by SIGTERM (15)
// gives 143.
int Started::wait() const {
    int st = 0;
    if (waitpid(pid, &st, 0) != pid) return -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : -1;
}

bool can_open_windows() {
    if (std::getenv("DISPLAY")) return true;
    return std::system("command -v xvfb-run >/dev/null 2>&1") == 0;
}

ProcessResult run_windowed_in(const GameDir& dir, const std::vector<std::string>& args,
                              const std::vector<std::string>& env) {
    // The trailing space separates the prefix from the program name that command appends directly.
    const std::string prefix = std::getenv("DISPLAY") ? "" : "xvfb-run -a -s '-screen 0 1920x1080x24' ";
    // The display and sound libraries that a window loads keep a little
    // memory to the end; leak checks stay on for every headless run.
    std::vector<std::string> window_env = env;
    const char* asan = std::getenv("ASAN_OPTIONS");
    // These entries follow the caller's, and env lets the last assignment of a name win. An
    // inherited verbosity=1 becomes verbosity=1:detect_leaks=0.
    window_env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0");
    // What a window remembers stays in the test's folder.
    window_env.push_back("XDG_CONFIG_HOME=" + dir.path("config"));
    return run_shell(command(dir, prefix, GLOOBIX_BINARY, args, window_env));
}

bool can_open_screens() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

ProcessResult run_on_screen_in(const GameDir& dir, const std::vector<std::string>& args, const std::string& screen,
                               const std::string& grab_once, const std::vector<std::string>& env) {
    std::vector<std::string> window_env = env;
    const char* asan = std::getenv("ASAN_OPTIONS");
    window_env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0");
    // What a window remembers stays in the test's folder.
    window_env.push_back("XDG_CONFIG_HOME=" + dir.path("config"));
    // No prefix here: the whole script runs inside xvfb-run, so the game and xwd get the same
    // display.
    std::string game = command(dir, "", GLOOBIX_BINARY, args, window_env);
    // The game in the background, the whole screen read while it runs, once
    // the file is there: the file's moment, not a guess of wall time.
    const std::string grab = "command -v xwd >/dev/null && xwd -root -silent >" + quote(dir.path("root.xwd"));
    // At most 1200 sleeps of 0.05 s make one minute; kill -0 ends the wait early when the game is
    // gone.
    const std::string wait_file = "i=0; while [ ! -e " + quote(dir.path(grab_once)) +
                                  " ] && [ $i -lt 1200 ] && kill -0 $pid 2>/dev/null; do sleep 0.05; i=$((i+1)); done";
    // The final wait makes the game's status that of the script, whatever the grab returned.
    const std::string inner = "(" + game + ") & pid=$!; " + wait_file + "; " + grab + "; wait $pid";
    std::string cmd = "xvfb-run -a -s " + quote("-screen 0 " + screen + "x24") + " sh -c " + quote(inner);
    return run_shell(cmd);
}

}  // namespace testing_support

#include <chrono>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <thread>

namespace testing_support {

// A borrowed display leaves pid_ at -1, which keeps the destructor and kill_server away from it.
VirtualDisplay::VirtualDisplay(bool own) {
    if (const char* d = std::getenv("DISPLAY"); d && !own) {
        name_ = d;
        return;
    }
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) return;
    pid_ = start_xvfb("1920x1080x24", name_);
}

// Lets Xvfb pick a free display number and blocks until it reports that number through a pipe or
// closes the pipe by ending.
int start_xvfb(const std::string& screen, std::string& display) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const int pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        if (std::FILE* null = std::fopen("/dev/null", "w")) dup2(fileno(null), STDERR_FILENO);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    // Without this close the parent would hold a write end itself, and the read below would never
    // see the end of the pipe if Xvfb died.
    close(fds[1]);
    // Xvfb writes its display number once it accepts clients.
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    // For 99 the name is ":99". A server that ended without a number leaves `display` unchanged,
    // but its pid is still returned and has to be waited for.
    if (!number.empty()) display = ":" + number;
    return pid;
}

VirtualDisplay::~VirtualDisplay() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

void VirtualDisplay::kill_server() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    // Keeps the destructor from signalling a pid that has been collected and may belong to another
    // process by then.
    pid_ = -1;
}

// forkpty gives the child the terminal as all three standard streams; its standard error is then
// sent to /dev/null, so `out` holds standard output alone.
ProcessResult run_on_terminal(const GameDir& dir, const std::vector<std::string>& args, const std::string& display,
                              int sig, const std::function<bool()>& ready) {
    ProcessResult r;
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) return r;
    if (pid == 0) {
        if (chdir(dir.path("").c_str()) != 0) _exit(127);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("XDG_CONFIG_HOME", dir.path("config").c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // As for every windowed run: the display libraries keep a little
        // memory to the end.
        const char* asan = std::getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + (asan ? ":" : "") + "detect_leaks=0").c_str(), 1);
        if (std::FILE* null = std::fopen("/dev/null", "w")) dup2(fileno(null), STDERR_FILENO);
        exec_game(args);
    }
    const auto start = std::chrono::steady_clock::now();
    bool sent = sig == 0;
    for (;;) {
        pollfd p{master, POLLIN, 0};
        // The 10 ms timeout lets `ready` be asked even while the program prints nothing.
        if (poll(&p, 1, 10) > 0) {
            char buf[4096];
            const ssize_t n = read(master, buf, sizeof buf);
            // On Linux a read here fails with EIO, instead of returning 0, once the last user of
            // the terminal has closed it.
            if (n <= 0) break;  // the child has gone and closed the terminal
            r.out.append(buf, static_cast<std::size_t>(n));
        }
        // Without a `ready` function the signal goes out only after the full minute.
        if (!sent && ((ready && ready()) || std::chrono::steady_clock::now() - start >= std::chrono::minutes(1))) {
            kill(pid, sig);
            sent = true;
        }
    }
    int st = 0;
    waitpid(pid, &st, 0);
    close(master);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : -1;
    return r;
}

}  // namespace testing_support
