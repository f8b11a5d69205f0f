// Figures of play across machines on loopback, run by hand (see
// docs/shared-matches.md): how long a line takes from the leader through the
// relay to a follower, how long an old leader holds at a turn change, the
// bytes a peer sends while idle, and the rooms one relay thread serves with
// four idle peers each.
//   gloobix-net-figures [--rooms-only] [ROOMS]
// and the two ends of a link through a relay elsewhere, for
// bench/lossy_link_figures.sh (times on the steady clock, which every
// network namespace of one machine shares):
//   gloobix-net-figures --lead=HOST:PORT     prints "room CODE", "sent T MS", "turn MS"
//   gloobix-net-figures --follow=HOST:PORT/CODE   prints "got T MS"
#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "host/net/ws_link.h"
#include "host/net/ws_relay.h"

namespace {

using host::net::WsLink;
using host::net::WsRelay;

constexpr double kFrameMs = 17.7;

double now_ms() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string await(WsLink& link, const std::string& prefix, std::vector<std::string>& pending, double ms = 5000) {
    const double until = now_ms() + ms;
    while (now_ms() < until) {
        link.poll(pending);
        for (std::size_t i = 0; i < pending.size(); ++i) {
            if (pending[i].rfind(prefix, 0) == 0) {
                std::string hit = pending[i];
                pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(i) + 1);
                return hit;
            }
        }
        link.wait(1);
    }
    std::fprintf(stderr, "net figures: no '%s' in time\n", prefix.c_str());
    std::exit(1);
}

struct Room {
    std::vector<std::unique_ptr<WsLink>> peers;  // the host first
    std::vector<std::string> pending;
};

// A room of `n` peers, begun: the host plays seat 1, the others 2..n.
Room open_room(int port, int n) {
    Room r;
    r.peers.push_back(std::make_unique<WsLink>());
    if (!r.peers[0]->connect("127.0.0.1", port, 5000).empty()) std::exit(1);
    std::string seats;
    for (int s = 1; s <= 4; ++s) seats += s == 1 ? " 1" : s <= n ? " o" : " -";
    r.peers[0]->send("# open" + seats + " bench 0000000000000000 0000000000000000 1 /P" + std::to_string(n));
    const std::string room = await(*r.peers[0], "# room", r.pending);
    const std::string code = room.substr(7, room.find(' ', 7) - 7);
    for (int s = 2; s <= n; ++s) {
        auto link = std::make_unique<WsLink>();
        if (!link->connect("127.0.0.1", port, 5000).empty()) std::exit(1);
        link->send("# join " + code);
        link->send("# take " + std::to_string(s));
        link->flush(5000);
        r.peers.push_back(std::move(link));
    }
    std::vector<std::string> lines;
    for (auto& p : r.peers) {
        lines.clear();
        await(*p, "seed", lines);
    }
    return r;
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

void figures_through_one_relay() {
    WsRelay relay;
    if (!relay.listen("127.0.0.1", 0).empty()) std::exit(1);
    std::thread thread([&relay] { relay.run(); });
    Room r = open_room(relay.port(), 2);
    WsLink& leader = *r.peers[0];
    WsLink& follower = *r.peers[1];

    // A hold a machine frame, as a paced leader sends them.
    std::vector<double> delays;
    std::vector<std::string> lines;
    std::uint64_t t = 1000;
    for (int i = 0; i < 300; ++i, t += 18) {
        const double sent = now_ms();
        leader.send("# held " + std::to_string(t));
        leader.flush(1000);
        lines.clear();
        await(follower, "# held " + std::to_string(t), lines);
        delays.push_back(now_ms() - sent);
        while (now_ms() < sent + kFrameMs) leader.wait(1);
    }
    std::printf("line from the leader to a follower through the relay: median %.2f ms, 99th percentile %.2f ms\n",
                percentile(delays, 0.5), percentile(delays, 0.99));

    // The turn change: the lead passes, the new leader's first hold comes back.
    std::vector<double> holds;
    for (int i = 0; i < 100; ++i) {
        WsLink& old_leader = *r.peers[static_cast<std::size_t>(i % 2)];
        WsLink& next = *r.peers[static_cast<std::size_t>(1 - i % 2)];
        const double sent = now_ms();
        t += 20;
        old_leader.send("# lead " + std::to_string(2 - i % 2) + " " + std::to_string(t));
        old_leader.flush(1000);
        lines.clear();
        await(next, "# lead", lines);
        next.send("# held " + std::to_string(t + 1));
        next.flush(1000);
        lines.clear();
        await(old_leader, "# held " + std::to_string(t + 1), lines);
        holds.push_back(now_ms() - sent);
        t += 1;
    }
    std::printf(
        "old leader's wait at a turn change for the new leader's first hold: median %.2f ms, 99th "
        "percentile %.2f ms (plus up to one frame, %.1f ms, until the new leader's frame)\n",
        percentile(holds, 0.5), percentile(holds, 0.99), kFrameMs);

    // An idle second of a leader: a hold a frame, a hash and a ping.
    const std::string held = "# held 12345678";
    const std::string hash = "# hash 123000 0123456789abcdef";
    const std::string ping = "# ping 12345678";
    // A client's frame header for a short text is 6 bytes (masked), the
    // relay's 2; TCP/IP headers not counted.
    const double out = 1000.0 / kFrameMs * static_cast<double>(held.size() + 6) + static_cast<double>(hash.size() + 6) +
                       static_cast<double>(ping.size() + 6);
    std::printf("an idle leader sends %.0f bytes a second of WebSocket frames; a follower %zu\n", out,
                hash.size() + 6 + ping.size() + 6);
    relay.stop();
    thread.join();
}

// The relay program's CPU time so far, in seconds.
double cpu_seconds_of(pid_t pid) {
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f) return 0;
    char buf[1024] = {};
    const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    // Fields 14 and 15 (user and system time, in clock ticks) after the
    // command's closing parenthesis.
    const char* p = std::strrchr(buf, ')');
    if (!p || n == 0) return 0;
    unsigned long utime = 0, stime = 0;
    if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2) return 0;
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The relay program alone in a process of its own, listening on a free
// loopback port; its pid and port.
pid_t start_relay(int& port) {
    int out[2];
    if (pipe(out) != 0) std::exit(1);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        // Every room of the load comes from loopback.
        execl(GLOOBIX_BUILD_DIR "/gloobix-relay", "gloobix-relay", "--listen=127.0.0.1:0", "--per-address=0",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    const std::size_t colon = line.rfind(':');
    port = colon == std::string::npos ? 0 : std::atoi(line.c_str() + colon + 1);
    if (port == 0) std::exit(1);
    return pid;
}

constexpr double kLoadSeconds = 10;
// Rooms a load process drives; it must stay well ahead of its frames.
constexpr int kRoomsPerProcess = 50;

// Idle rooms in a process of their own, started together with the others
// at `start` (steady clock, shared across processes): every host a hold a
// frame, every peer a hash and a ping a second, each room at its own
// phase of the frame. Writes "SENT RECEIVED" to `report`.
void drive_rooms(int port, int rooms, int ready, int go, int report) {
    std::vector<Room> all;
    for (int i = 0; i < rooms; ++i) all.push_back(open_room(port, 4));
    if (write(ready, "r", 1) != 1) _exit(1);
    double start = 0;
    if (read(go, &start, sizeof start) != static_cast<ssize_t>(sizeof start)) _exit(1);
    std::vector<double> next(all.size());
    std::vector<std::uint64_t> t(all.size(), 1000);
    std::vector<int> frames(all.size(), 0);
    for (std::size_t i = 0; i < all.size(); ++i) next[i] = start + kFrameMs * static_cast<double>(i) / rooms;
    std::uint64_t sent = 0, received = 0;
    std::vector<std::string> lines;
    // Only the links with something to read are served: the process keeps
    // far ahead of its frames, whatever the number of its links.
    const int ep = epoll_create1(0);
    std::vector<WsLink*> links;
    for (Room& r : all) {
        for (auto& p : r.peers) {
            epoll_event e{};
            e.events = EPOLLIN;
            e.data.u64 = links.size();
            epoll_ctl(ep, EPOLL_CTL_ADD, p->socket_fd(), &e);
            links.push_back(p.get());
        }
    }
    while (now_ms() < start) std::this_thread::sleep_for(std::chrono::microseconds(500));
    const double end = start + kLoadSeconds * 1000;
    std::vector<epoll_event> events(links.size());
    while (now_ms() < end) {
        const double now = now_ms();
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (now < next[i]) continue;
            Room& r = all[i];
            r.peers[0]->send("# held " + std::to_string(t[i]));
            ++sent;
            const bool second = frames[i] % 56 == 0;
            if (second) {
                for (auto& p : r.peers) {
                    p->send("# hash " + std::to_string((1 + static_cast<std::uint64_t>(frames[i]) / 56) * 1000) +
                            " 0123456789abcdef");
                    p->send("# ping 1");
                    sent += 2;
                }
            }
            // Written now, not when the link next has something to read.
            for (std::size_t p = 0; p < (second ? r.peers.size() : 1); ++p) r.peers[p]->flush(100);
            ++frames[i];
            t[i] += 18;
            next[i] += kFrameMs;
        }
        const int n = epoll_wait(ep, events.data(), static_cast<int>(events.size()), 1);
        for (int k = 0; k < n; ++k) {
            lines.clear();
            links[events[static_cast<std::size_t>(k)].data.u64]->poll(lines);
            received += lines.size();
        }
    }
    const std::string out = std::to_string(sent) + " " + std::to_string(received) + "\n";
    if (write(report, out.data(), out.size()) != static_cast<ssize_t>(out.size())) _exit(1);
    _exit(0);
}

// What the kernel alone asks for one line on loopback here: the CPU time
// of a send() of a hold's size to one of many connected sockets, their
// reading side drained apart. No relay can send a line for less.
double bare_send_us() {
    constexpr int kSockets = 500;
    constexpr int kRounds = 40;
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, kSockets) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&a), &size) != 0)
        return 0;
    std::vector<int> senders, readers;
    for (int i = 0; i < kSockets; ++i) {
        const int c = socket(AF_INET, SOCK_STREAM, 0);
        if (connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) break;
        const int s = accept(listener, nullptr, nullptr);
        const int one = 1;
        setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        fcntl(c, F_SETFL, O_NONBLOCK);
        senders.push_back(s);
        readers.push_back(c);
    }
    const char line[] = "# held 12345678";
    char buf[4096];
    double cpu = 0;
    std::uint64_t sends = 0;
    for (int r = 0; r < kRounds; ++r) {
        timespec t0{}, t1{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t0);
        for (int s : senders) sends += send(s, line, sizeof line - 1, MSG_NOSIGNAL) > 0 ? 1 : 0;
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t1);
        cpu += static_cast<double>(t1.tv_sec - t0.tv_sec) * 1e6 + static_cast<double>(t1.tv_nsec - t0.tv_nsec) / 1e3;
        for (int c : readers) {
            while (recv(c, buf, sizeof buf, 0) > 0) {
            }
        }
    }
    for (int fd : senders) close(fd);
    for (int fd : readers) close(fd);
    close(listener);
    return sends ? cpu / static_cast<double>(sends) : 0;
}

// Rooms of four idle peers each, driven by processes of their own, and one
// more room watched closely here: how long its holds take to reach its
// followers while the relay serves the others; the relay program's share
// of a core from its own CPU time.
void rooms_on_one_relay(int rooms) {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    int port = 0;
    const pid_t relay = start_relay(port);
    struct Driver {
        pid_t pid;
        int ready, go, report;
    };
    std::vector<Driver> drivers;
    for (int first = 0; first < rooms; first += kRoomsPerProcess) {
        const int n = std::min(kRoomsPerProcess, rooms - first);
        int ready[2], go[2], report[2];
        if (pipe(ready) != 0 || pipe(go) != 0 || pipe(report) != 0) std::exit(1);
        const pid_t pid = fork();
        if (pid == 0) drive_rooms(port, n, ready[1], go[0], report[1]);
        close(ready[1]);
        close(go[0]);
        close(report[1]);
        drivers.push_back({pid, ready[0], go[1], report[0]});
    }
    for (const Driver& d : drivers) {
        char c;
        if (read(d.ready, &c, 1) != 1) std::exit(1);
    }
    Room probe = open_room(port, 4);
    const double start = now_ms() + 200;
    for (const Driver& d : drivers) {
        if (write(d.go, &start, sizeof start) != static_cast<ssize_t>(sizeof start)) std::exit(1);
    }
    while (now_ms() < start) std::this_thread::sleep_for(std::chrono::microseconds(500));
    const double cpu_start = cpu_seconds_of(relay);
    std::vector<double> delays;
    std::vector<std::string> lines;
    std::uint64_t t = 1000;
    const double end = start + kLoadSeconds * 1000;
    while (now_ms() < end) {
        const double sent = now_ms();
        probe.peers[0]->send("# held " + std::to_string(t));
        // Each follower's delay to the hold.
        std::vector<bool> got(probe.peers.size(), false);
        std::size_t waiting = probe.peers.size() - 1;
        while (waiting > 0 && now_ms() < sent + 1000) {
            for (std::size_t p = 0; p < probe.peers.size(); ++p) {
                lines.clear();
                probe.peers[p]->poll(lines);
                if (p == 0 || got[p]) continue;
                // A later hold may stand for it, sent in its place.
                const bool covered = std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
                    return l.rfind("# held ", 0) == 0 && std::strtoull(l.c_str() + 7, nullptr, 10) >= t;
                });
                if (!covered) continue;
                got[p] = true;
                --waiting;
                delays.push_back(now_ms() - sent);
            }
            if (waiting > 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        for (std::size_t i = 0; i < waiting; ++i) delays.push_back(1000);
        t += 18;
        while (now_ms() < sent + kFrameMs) probe.peers[0]->wait(1);
    }
    const double wall = (now_ms() - start) / 1000.0;
    const double cpu = cpu_seconds_of(relay) - cpu_start;
    std::uint64_t sent = 0, received = 0;
    for (const Driver& d : drivers) {
        char buf[128] = {};
        const ssize_t n = read(d.report, buf, sizeof buf - 1);
        unsigned long long s = 0, r = 0;
        if (n > 0 && std::sscanf(buf, "%llu %llu", &s, &r) == 2) {
            sent += s;
            received += r;
        }
        waitpid(d.pid, nullptr, 0);
    }
    std::printf(
        "%d rooms of 4 idle peers, %.1f s: %.0f lines a second in, %.0f out; the relay used %.1f %% of a core; a "
        "hold reached the followers of one more room in median %.2f ms, 99th percentile %.2f ms\n",
        rooms, wall, static_cast<double>(sent) / kLoadSeconds, static_cast<double>(received) / kLoadSeconds,
        100.0 * cpu / wall, percentile(delays, 0.5), percentile(delays, 0.99));
    const double send_us = bare_send_us();
    std::printf(
        "a bare send of a hold on loopback costs %.1f us of CPU here: the relay's %.0f lines out a second need %.0f "
        "%% of a core for their sends alone\n",
        send_us, static_cast<double>(received) / kLoadSeconds,
        send_us * static_cast<double>(received) / kLoadSeconds / 1e4);
    kill(relay, SIGTERM);
    waitpid(relay, nullptr, 0);
}

// The leader's end over a link: holds at a frame's pace, then turn changes
// to the follower and back.
int lead_over_link(const std::string& address) {
    std::string host;
    int port = 0;
    if (!host::net::split_address(address, host, port)) return 2;
    WsLink link;
    if (std::string why = link.connect(host, port, 10000); !why.empty()) {
        std::fprintf(stderr, "net figures: %s\n", why.c_str());
        return 1;
    }
    std::vector<std::string> pending;
    link.send("# open 1 o - - bench 0000000000000000 0000000000000000 1 /P2");
    const std::string room = await(link, "# room", pending, 10000);
    std::printf("room %s\n", room.substr(7, room.find(' ', 7) - 7).c_str());
    std::fflush(stdout);
    await(link, "seed", pending, 60000);
    std::uint64_t t = 1000;
    for (int i = 0; i < 600; ++i, t += 18) {
        const double sent = now_ms();
        link.send("# held " + std::to_string(t));
        link.flush(1000);
        std::printf("sent %llu %.3f\n", static_cast<unsigned long long>(t), sent);
        while (now_ms() < sent + kFrameMs) {
            link.poll(pending);
            pending.clear();
            link.wait(1);
        }
    }
    for (int i = 0; i < 100; ++i) {
        t += 20;
        const double sent = now_ms();
        link.send("# lead 2 " + std::to_string(t));
        link.flush(1000);
        await(link, "# held " + std::to_string(t + 1), pending, 10000);
        std::printf("turn %.3f\n", now_ms() - sent);
        await(link, "# lead 1", pending, 10000);
        t += 1;
    }
    link.send("# held 86400000");
    link.flush(5000);
    return 0;
}

// The follower's end: says when each hold came, and gives the lead back
// at once when it gets it.
int follow_over_link(const std::string& join) {
    const std::size_t slash = join.rfind('/');
    std::string host;
    int port = 0;
    if (slash == std::string::npos || !host::net::split_address(join.substr(0, slash), host, port)) return 2;
    WsLink link;
    if (std::string why = link.connect(host, port, 10000); !why.empty()) {
        std::fprintf(stderr, "net figures: %s\n", why.c_str());
        return 1;
    }
    link.send("# join " + join.substr(slash + 1));
    link.send("# take 2");
    std::vector<std::string> lines;
    const double until = now_ms() + 180'000;
    while (now_ms() < until) {
        lines.clear();
        if (!link.poll(lines)) return 1;
        const double at = now_ms();
        for (const std::string& l : lines) {
            if (l.rfind("# held ", 0) == 0) {
                const unsigned long long t = std::strtoull(l.c_str() + 7, nullptr, 10);
                if (t >= 86400000ull) return 0;
                std::printf("got %llu %.3f\n", t, at);
            } else if (l.rfind("# lead 2 ", 0) == 0) {
                const unsigned long long t = std::strtoull(l.c_str() + 9, nullptr, 10);
                link.send("# held " + std::to_string(t + 1));
                link.send("# lead 1 " + std::to_string(t + 1));
            }
        }
        link.wait(1);
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strncmp(argv[1], "--lead=", 7) == 0) return lead_over_link(argv[1] + 7);
    if (argc > 1 && std::strncmp(argv[1], "--follow=", 9) == 0) return follow_over_link(argv[1] + 9);
    // --rooms-only: the relay's load alone.
    const bool rooms_only = argc > 1 && std::strcmp(argv[1], "--rooms-only") == 0;
    if (rooms_only) {
        --argc;
        ++argv;
    } else {
        figures_through_one_relay();
    }
    const int rooms = argc > 1 ? std::atoi(argv[1]) : 100;
    rooms_on_one_relay(std::max(1, rooms));
    return 0;
}
