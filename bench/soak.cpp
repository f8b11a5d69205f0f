// The soak: many headless matches between computer players, each checked
// from outside for what must always hold at its end.
//
//   gloobix-soak [--matches=N] [--jobs=J] [--seed=S] [--bound-ms=MS]
//                [--wall-timeout=S] [--build=DIR] [--keep=DIR]
//
// Every match draws its round (the built-in one or one of DIR/rounds/*.dat),
// 2-4 players, 1-16 drops and a game seed from the soak's own generator, so
// the same --seed gives the same list of matches. A match passes when:
// - the program exits with status 0 and its raw console output holds the
//   farewell of a finished match (Shift_JIS "また遊んでね(^^)");
// - it ended before --bound-ms of virtual time; a match still playing then
//   (drops moved in its last minute) is counted as unfinished, not failed,
//   while one whose field stood still that minute has a flight or a turn
//   that runs away and fails;
// - the last picture (--shot-at-exit) shows the winner box naming the one
//   player whose panel count is not the no-drops mark;
// - every loser has no pixel of its colour left on the field, the winner at
//   least one and no more than its panel count (two drops of one player may
//   share a pixel), and no colour of an absent player is on the field;
// - the open cells of the field hold only colours 0-4 and the wall cells of
//   the round only wall colours 8-10: no drop stands on a wall pixel.
// A failure prints the command that replays it.
#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bot/screen_layout.h"
#include "host/input/decimal.h"
#include "host/media/png.h"

namespace {

using Clock = std::chrono::steady_clock;

// Ctrl-C ends the soak early: the matches still running are ended and the
// figures so far are printed.
volatile std::sig_atomic_t interrupted = 0;
extern "C" void on_interrupt(int) { interrupted = 1; }

const std::string kFarewell = "\x82\xDC\x82\xBD\x97\x56\x82\xF1\x82\xC5\x82\xCB(^^)";
using bot::kFieldBottom;
using bot::kFieldLeft;
using bot::kFieldRight;
using bot::kFieldTop;
// A match still going at the bound is looked at over this last stretch of
// virtual time: a turn lasts seconds, so a field that stands still for a
// minute means a flight or a turn that never ends.
constexpr std::uint64_t kStallWindowMs = 60000;

struct Round {
    std::string name;  // "builtin" or the file name in the work folder
    std::array<std::array<std::uint8_t, 8>, 40> walls{};

    int wall_cells() const {
        int n = 0;
        for (const auto& row : walls)
            for (const std::uint8_t b : row) n += std::popcount(b);
        return n;
    }

    bool wall_at(int x, int y) const {
        const int c = x / 8 - 1, r = y / 8 - 1;
        return (walls[static_cast<std::size_t>(r)][static_cast<std::size_t>(c / 8)] >> (7 - c % 8)) & 1;
    }
};

struct Match {
    int index = 0;
    const Round* round = nullptr;
    int players = 2, drops = 3;
    unsigned seed = 0;
};

struct Settings {
    int matches = 2000;
    int jobs = 8;
    unsigned seed = 1;
    std::uint64_t bound_ms = 30ull * 60 * 1000;
    int wall_timeout_s = 600;
    std::string build = GLOOBIX_BUILD_DIR;
    std::string keep;  // where the files of failed matches are kept
};

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// --------------------------------------------------------------- the screen

using Glyphs = std::array<std::array<std::uint8_t, 8>, 256>;

std::optional<Glyphs> load_glyphs(const std::string& path) {
    const std::string f = read_file(path);
    if (f.size() < 2 + 256 * 8 || f[0] != 8 || f[1] != 8) return std::nullopt;
    Glyphs g{};
    for (std::size_t c = 0; c < 256; ++c) {
        for (std::size_t r = 0; r < 8; ++r) g[c][r] = static_cast<std::uint8_t>(f[2 + 8 * c + r]);
    }
    return g;
}

struct Screen {
    const host::media::IndexedImage& img;
    int at(int x, int y) const { return img.pixels[static_cast<std::size_t>(y * img.width + x)]; }

    // The character drawn opaque in `colour` at byte column col, cell row row, or -1.
    int char_at(const Glyphs& glyphs, int col, int row, int colour, const std::string& candidates) const {
        for (char ch : candidates) {
            const auto& g = glyphs[static_cast<unsigned char>(ch)];
            bool match = true;
            for (int y = 0; y < 8 && match; ++y) {
                for (int x = 0; x < 8 && match; ++x) {
                    const int want = (g[static_cast<std::size_t>(y)] >> (7 - x)) & 1 ? colour : 0;
                    match = at(col * 8 + x, row * 8 + y) == want;
                }
            }
            if (match) return static_cast<unsigned char>(ch);
        }
        return -1;
    }
};

// Every pixel of a wall cell must keep a wall colour; while a turn is on,
// the aiming marker (colour 5) may stand on one. Counts the colours of the
// open cells into `field` when given.
void wall_faults(const host::media::IndexedImage& img, const Round& round, bool marker_allowed,
                 std::vector<std::string>& faults, std::array<long, 16>* field) {
    const Screen s{img};
    int reported = 0;
    for (int y = kFieldTop; y <= kFieldBottom; ++y) {
        for (int x = kFieldLeft; x <= kFieldRight; ++x) {
            const int c = s.at(x, y);
            if (!round.wall_at(x, y)) {
                if (field) ++(*field)[static_cast<std::size_t>(c)];
                continue;
            }
            if ((c >= 8 && c <= 10) || (marker_allowed && c == 5)) continue;
            if (reported++ < 5) {
                std::ostringstream o;
                o << "colour " << c << " at (" << x << ", " << y << ") inside a wall block"
                  << (c >= 1 && c <= 4 ? ": a drop stands on a wall pixel" : "");
                faults.push_back(o.str());
            }
        }
    }
}

// Checks the picture at the end of a finished match; returns the faults.
std::vector<std::string> check_end_picture(const host::media::IndexedImage& img, const Glyphs& glyphs, const Match& m,
                                           int& stacked) {
    std::vector<std::string> faults;
    if (img.width != 640 || img.height != 400) return {"the picture at the end is not 640 x 400"};
    const Screen s{img};

    // The winner line "      Player-%u won !!!      " starts at byte column 17, row 46.
    const int winner_char = s.char_at(glyphs, 30, 46, 15, "1234");
    if (winner_char < 0) faults.push_back("no winner box naming a player");
    const int winner = winner_char < 0 ? -1 : winner_char - '1';

    std::array<long, 16> field{};  // pixels of each colour in the open cells
    wall_faults(img, *m.round, false, faults, &field);
    for (int c = 5; c < 16; ++c) {
        if (field[static_cast<std::size_t>(c)] != 0) {
            faults.push_back(std::to_string(field[static_cast<std::size_t>(c)]) + " pixels of colour " +
                             std::to_string(c) + " in the open field");
        }
    }
    for (int k = m.players; k < 4; ++k) {
        if (field[static_cast<std::size_t>(k + 1)] != 0) {
            faults.push_back("colour " + std::to_string(k + 1) + " of an absent player on the field");
        }
    }

    int with_drops = 0;
    for (int k = 0; k < m.players; ++k) {
        const int row = 3 * k + 17;
        const long pixels = field[static_cast<std::size_t>(k + 1)];
        const std::string who = "player " + std::to_string(k + 1);
        int count = -1;
        if (s.at(75 * 8 + 1, row * 8 + 1) == 12) {
            count = 0;  // the no-drops mark
        } else {
            const int tens = s.char_at(glyphs, 75, row, 7, " 123456789");
            const int ones = s.char_at(glyphs, 76, row, 7, "0123456789");
            if (tens >= 0 && ones >= 0) count = (tens == ' ' ? 0 : tens - '0') * 10 + ones - '0';
            if (count == 0) {
                faults.push_back(who + ": the panel shows 0 where the no-drops mark belongs");
                continue;
            }
        }
        if (count < 0) {
            faults.push_back(who + ": the panel count cannot be read");
            continue;
        }
        if (count > 0) ++with_drops;
        if (count > m.drops) faults.push_back(who + ": the panel counts " + std::to_string(count) + " drops");
        if (k == winner) {
            if (pixels < 1 || pixels > count) {
                faults.push_back(who + " (the winner): " + std::to_string(pixels) +
                                 " drops on the field, the panel says " + std::to_string(count));
            }
            if (pixels < count) ++stacked;
        } else if (count != 0 || pixels != 0) {
            faults.push_back(who + " (lost): " + std::to_string(pixels) + " drops on the field, the panel says " +
                             std::to_string(count));
        }
    }
    if (with_drops != 1) faults.push_back(std::to_string(with_drops) + " players with drops at the end");
    return faults;
}

// --------------------------------------------------------------- the runs

struct Running {
    Match match;
    pid_t pid;
    Clock::time_point started;
    std::string prefix;  // the match's files in the work folder
};

std::vector<std::string> game_args(const Match& m, const Settings& st, const std::string& round_folder = "") {
    std::vector<std::string> a = {"--headless",
                                  "--seed=" + std::to_string(m.seed),
                                  "/P" + std::to_string(m.players),
                                  "/D" + std::to_string(m.drops),
                                  "--cpu=all:full",
                                  "--until=" + std::to_string(st.bound_ms)};
    if (m.round->name != "builtin") a.push_back("/R" + round_folder + m.round->name);
    return a;
}

std::string replay_command(const Match& m, const Settings& st) {
    std::string s = "cd " + st.build + " && ./gloobix";
    for (const std::string& a : game_args(m, st, "rounds/")) s += " " + a;
    return s + " --console=raw --shot-at-exit=end.png --report-time";
}

pid_t start(const Match& m, const Settings& st, const std::string& work, const std::string& prefix) {
    std::vector<std::string> args = game_args(m, st);
    args.push_back("--console=raw");
    args.push_back("--shot-at-exit=" + prefix + ".png");
    args.push_back("--shot=" + std::to_string(st.bound_ms - kStallWindowMs) + ":" + prefix + ".late.png");
    args.push_back("--report-time");
    const std::string bin = st.build + "/gloobix";
    const pid_t pid = fork();
    if (pid == 0) {
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        const int out = open((prefix + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open((prefix + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || chdir(work.c_str()) != 0) _exit(126);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(bin.c_str()));
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(bin.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

struct Outcome {
    std::vector<std::string> faults;
    std::uint64_t virtual_ms = 0;
    bool unfinished = false;  // still playing at the bound: no fault, but no winner either
};

// The drops on the field (colours 1-4), as a picture of their own.
std::vector<std::uint8_t> drops_on_field(const host::media::IndexedImage& img) {
    std::vector<std::uint8_t> d;
    for (int y = kFieldTop; y <= kFieldBottom; ++y) {
        for (int x = kFieldLeft; x <= kFieldRight; ++x) {
            const std::uint8_t c = img.pixels[static_cast<std::size_t>(y * img.width + x)];
            d.push_back(c >= 1 && c <= 4 ? c : 0);
        }
    }
    return d;
}

Outcome judge(const Running& r, int wait_status, bool timed_out, const Settings& st, const Glyphs& glyphs,
              int& stacked) {
    Outcome o;
    const std::string out = read_file(r.prefix + ".out");
    const std::string err = read_file(r.prefix + ".err");
    const std::string key = "gloobix: virtual time ";
    if (const auto at = err.find(key); at != std::string::npos) {
        o.virtual_ms = std::strtoull(err.c_str() + at + key.size(), nullptr, 10);
    }
    if (timed_out) {
        o.faults.push_back("still running after " + std::to_string(st.wall_timeout_s) + " s of wall time");
        return o;
    }
    if (WIFSIGNALED(wait_status)) {
        o.faults.push_back("ended by signal " + std::to_string(WTERMSIG(wait_status)));
        return o;
    }
    const int status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    if (status != 0) {
        o.faults.push_back("exit status " + std::to_string(status) +
                           (err.empty() ? "" : ": " + err.substr(0, err.find('\n'))));
        return o;
    }
    if (out.find(kFarewell) == std::string::npos) {
        if (o.virtual_ms < st.bound_ms) {
            o.faults.push_back("no farewell of a finished match");
            return o;
        }
        host::media::IndexedImage late, end;
        if (!host::media::read_png(r.prefix + ".late.png", late).empty() ||
            !host::media::read_png(r.prefix + ".png", end).empty() || late.pixels.size() != end.pixels.size()) {
            o.faults.push_back("no winner by the bound, and no pictures to tell whether play went on");
            return o;
        }
        wall_faults(end, *r.match.round, true, o.faults, nullptr);
        if (drops_on_field(late) == drops_on_field(end)) {
            o.faults.push_back("no drop moved in the last " + std::to_string(kStallWindowMs / 1000) +
                               " s before the bound: a flight or a turn runs away");
        }
        o.unfinished = o.faults.empty();
        return o;
    }
    host::media::IndexedImage img;
    if (std::string e = host::media::read_png(r.prefix + ".png", img); !e.empty()) {
        o.faults.push_back("no picture at the end: " + e);
        return o;
    }
    o.faults = check_end_picture(img, glyphs, r.match, stacked);
    return o;
}

// The order the matches start in: the dearest first, as far as can be
// told beforehand, so that the last ones to end are short and the jobs
// finish together. Planning grows with the drops in play and steeply
// with the walls (the look-ahead's searches); the figures are rough and
// only order the list, which is played whole all the same.
std::vector<std::size_t> start_order(const std::vector<Match>& matches) {
    auto cost = [](const Match& m) {
        const double walls = m.round->wall_cells() / 200.0;
        return m.players * m.drops * (1 + walls * walls);
    };
    std::vector<std::size_t> order(matches.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return cost(matches[a]) > cost(matches[b]); });
    return order;
}

// The set of SIGCHLD alone.
sigset_t child_signal() {
    sigset_t child;
    sigemptyset(&child);
    sigaddset(&child, SIGCHLD);
    return child;
}

// Waits up to `most` for a child to end (SIGCHLD is blocked and taken here,
// so an end is seen at once); an interrupt also ends the wait.
void wait_for_child(std::chrono::milliseconds most) {
    const sigset_t child = child_signal();
    const auto ms = std::max<long long>(most.count(), 1);
    const timespec t{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    sigtimedwait(&child, nullptr, &t);
}

// --------------------------------------------------------------- set-up

std::optional<Round> load_round_walls(const std::string& path, const std::string& name, std::string& why) {
    const std::string f = read_file(path);
    if (f.size() < 355 || f.compare(0, 15, "GLOOBROUNDDATA\x1A") != 0) {
        why = path + " is not a round file";
        return std::nullopt;
    }
    Round r;
    r.name = name;
    for (std::size_t row = 0; row < 40; ++row) {
        for (std::size_t b = 0; b < 8; ++b) r.walls[row][b] = static_cast<std::uint8_t>(f[15 + row * 8 + b]);
    }
    return r;
}

bool parse_settings(int argc, char** argv, Settings& st) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto eq = a.find('=');
        const std::string name = a.substr(0, eq), value = eq == std::string::npos ? "" : a.substr(eq + 1);
        auto number = [&](std::uint64_t max) { return host::input::parse_decimal(value, max); };
        std::optional<std::uint64_t> v;
        if (name == "--matches" && (v = number(10000000)) && *v > 0) {
            st.matches = static_cast<int>(*v);
        } else if (name == "--jobs" && (v = number(8)) && *v > 0) {
            st.jobs = static_cast<int>(*v);
        } else if (name == "--seed" && (v = number(0xFFFFFFFFu))) {
            st.seed = static_cast<unsigned>(*v);
        } else if (name == "--bound-ms" && (v = number(1000ull * 60 * 60 * 24)) && *v > kStallWindowMs) {
            st.bound_ms = *v;
        } else if (name == "--wall-timeout" && (v = number(86400)) && *v > 0) {
            st.wall_timeout_s = static_cast<int>(*v);
        } else if (name == "--build" && !value.empty()) {
            // Each match runs in a scratch directory of its own, so a
            // relative build folder must be made absolute here.
            st.build = std::filesystem::absolute(value).string();
        } else if (name == "--keep" && !value.empty()) {
            st.keep = value;
        } else {
            std::cerr << "gloobix-soak: " << a << ": unknown option or bad value\n"
                      << "usage: gloobix-soak [--matches=N] [--jobs=1-8] [--seed=S] [--bound-ms=MS]"
                         " [--wall-timeout=S] [--build=DIR] [--keep=DIR]\n";
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Settings st;
    st.jobs = std::clamp(static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)), 1, 8);
    if (!parse_settings(argc, argv, st)) return 2;

    const auto glyphs = load_glyphs(st.build + "/gloob.fnt");
    if (!glyphs) {
        std::cerr << "gloobix-soak: " << st.build << "/gloob.fnt: not an 8 x 8 font; build first\n";
        return 2;
    }
    char work_template[] = "/tmp/gloobix-soak-XXXXXX";
    if (!mkdtemp(work_template)) {
        std::cerr << "gloobix-soak: cannot make a work folder\n";
        return 2;
    }
    const std::string work = work_template;
    const std::string font = read_file(st.build + "/gloob.fnt");
    std::ofstream(work + "/gloob.fnt", std::ios::binary) << font;

    std::vector<Round> rounds(1);
    rounds[0].name = "builtin";
    std::vector<std::string> names;
    if (DIR* d = opendir((st.build + "/rounds").c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".dat") == 0) names.push_back(n);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        std::string why;
        auto r = load_round_walls(st.build + "/rounds/" + n, n, why);
        if (!r) {
            std::cerr << "gloobix-soak: " << why << "\n";
            return 2;
        }
        std::ofstream(work + "/" + n, std::ios::binary) << read_file(st.build + "/rounds/" + n);
        rounds.push_back(*r);
    }

    std::mt19937 gen(st.seed);
    std::vector<Match> matches(static_cast<std::size_t>(st.matches));
    for (int i = 0; i < st.matches; ++i) {
        Match& m = matches[static_cast<std::size_t>(i)];
        m.index = i;
        m.round = &rounds[std::uniform_int_distribution<std::size_t>(0, rounds.size() - 1)(gen)];
        m.players = std::uniform_int_distribution<int>(2, 4)(gen);
        m.drops = std::uniform_int_distribution<int>(1, 16)(gen);
        m.seed = std::uniform_int_distribution<unsigned>(0, 65535)(gen);
    }

    std::cout << "gloobix-soak: " << st.matches << " matches over " << rounds.size() << " rounds, " << st.jobs
              << " at a time, soak seed " << st.seed << ", virtual bound " << st.bound_ms << " ms\n"
              << std::flush;
    // SIGCHLD is taken by wait_for_child; the children get the mask cleared.
    const sigset_t child = child_signal();
    sigprocmask(SIG_BLOCK, &child, nullptr);
    const std::vector<std::size_t> order = start_order(matches);
    const auto t0 = Clock::now();
    std::vector<Running> running;
    std::size_t next = 0;
    int played = 0, failed = 0, unfinished = 0, stacked = 0;
    std::uint64_t virtual_total = 0, virtual_max = 0;
    std::map<std::string, int> per_round;
    std::signal(SIGINT, on_interrupt);
    while (next < matches.size() || !running.empty()) {
        if (interrupted) {
            for (const Running& r : running) {
                kill(r.pid, SIGKILL);
                waitpid(r.pid, nullptr, 0);
                for (const char* ext : {".out", ".err", ".png", ".late.png"}) std::remove((r.prefix + ext).c_str());
            }
            running.clear();
            std::cout << "interrupted: the matches still running are not counted\n";
            break;
        }
        // Every free job gets its next match before the one that ended is judged.
        auto fill = [&] {
            while (running.size() < static_cast<std::size_t>(st.jobs) && next < matches.size()) {
                const Match& m = matches[order[next++]];
                const std::string prefix = work + "/m" + std::to_string(m.index);
                const pid_t pid = start(m, st, work, prefix);
                if (pid < 0) {
                    std::cerr << "gloobix-soak: cannot start a process\n";
                    return false;
                }
                running.push_back(Running{m, pid, Clock::now(), prefix});
            }
            return true;
        };
        if (!fill()) return 2;
        int wait_status = 0;
        pid_t done = waitpid(-1, &wait_status, WNOHANG);
        bool timed_out = false;
        if (done == 0) {
            // Nothing ended yet: end the one that overran its wall time, if any.
            for (const Running& r : running) {
                if (Clock::now() - r.started > std::chrono::seconds(st.wall_timeout_s)) {
                    kill(r.pid, SIGKILL);
                    done = waitpid(r.pid, &wait_status, 0);
                    timed_out = true;
                    break;
                }
            }
            if (done == 0) {
                auto soonest = Clock::now() + std::chrono::seconds(1);
                for (const Running& r : running)
                    soonest = std::min(soonest, r.started + std::chrono::seconds(st.wall_timeout_s));
                wait_for_child(std::chrono::duration_cast<std::chrono::milliseconds>(soonest - Clock::now()) +
                               std::chrono::milliseconds(1));
                continue;
            }
        }
        if (done < 0) break;
        const auto it =
            std::find_if(running.begin(), running.end(), [done](const Running& r) { return r.pid == done; });
        if (it == running.end()) continue;
        const Running r = *it;
        running.erase(it);
        if (!interrupted && !fill()) return 2;
        const Outcome o = judge(r, wait_status, timed_out, st, *glyphs, stacked);
        ++played;
        ++per_round[r.match.round->name];
        virtual_total += o.virtual_ms;
        virtual_max = std::max(virtual_max, o.virtual_ms);
        if (o.unfinished) {
            ++unfinished;
            std::cout << "UNFINISHED match " << r.match.index << " (" << r.match.round->name << ", " << r.match.players
                      << " players, " << r.match.drops << " drops, seed " << r.match.seed
                      << "): still playing at the bound\n    replay: " << replay_command(r.match, st) << "\n"
                      << std::flush;
        }
        if (!o.faults.empty()) {
            ++failed;
            std::cout << "FAIL match " << r.match.index << " (" << r.match.round->name << ", " << r.match.players
                      << " players, " << r.match.drops << " drops, seed " << r.match.seed << "):";
            for (const std::string& f : o.faults) std::cout << "\n    " << f;
            std::cout << "\n    replay: " << replay_command(r.match, st) << "\n" << std::flush;
            if (!st.keep.empty()) {
                mkdir(st.keep.c_str(), 0755);
                for (const char* ext : {".out", ".err", ".png", ".late.png"}) {
                    std::ofstream(st.keep + "/m" + std::to_string(r.match.index) + ext, std::ios::binary)
                        << read_file(r.prefix + ext);
                }
            }
        }
        for (const char* ext : {".out", ".err", ".png", ".late.png"}) std::remove((r.prefix + ext).c_str());
        if (played % 250 == 0) {
            const double s = std::chrono::duration<double>(Clock::now() - t0).count();
            std::cout << "  ... " << played << " played, " << failed << " failed, " << unfinished << " unfinished, "
                      << s << " s\n"
                      << std::flush;
        }
    }
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    std::cout << "rounds:";
    for (const auto& [name, n] : per_round) std::cout << " " << name << " " << n;
    std::cout << "\nmatches played " << played << ", failures " << failed << ", unfinished at the bound " << unfinished
              << ", " << wall << " s, " << (wall > 0 ? played / wall : 0.0) << " matches per second\n"
              << "virtual time per match: mean " << (played ? virtual_total / static_cast<std::uint64_t>(played) : 0)
              << " ms, longest " << virtual_max << " ms; winners with drops sharing a pixel: " << stacked << "\n";
    for (const Round& r : rounds) {
        if (r.name != "builtin") std::remove((work + "/" + r.name).c_str());
    }
    std::remove((work + "/gloob.fnt").c_str());
    rmdir(work.c_str());
    return failed == 0 && played == st.matches ? 0 : 1;
}
