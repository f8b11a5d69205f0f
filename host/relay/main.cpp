// gloobix-relay: rooms for matches played across machines, nothing else.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

#include "host/input/decimal.h"
#include "host/net/ws_link.h"
#include "host/net/ws_relay.h"
#include "host/run/version.h"

namespace {

// A signal handler gets no argument of its own beyond the signal, so it finds the relay here; null
// while there is none to stop.
host::net::WsRelay* running = nullptr;

extern "C" void on_signal(int) {
    if (running) running->stop();
}

// The default address and port are written out here and again in main, so a change to one needs
// the other.
const char* const kUsage =
    "usage: gloobix-relay [--listen=ADDR:PORT] [--per-address=N]\n"
    "Holds rooms for matches of gloobix played across machines (gloobix --host, --join).\n"
    "  --listen=ADDR:PORT  where to listen (default 127.0.0.1:7300; 0.0.0.0:7300 for every network)\n"
    "  --per-address=N     connections one address may hold open (default 64; 0 for no bound)\n"
    "  --help, --version   print and exit\n";

}  // namespace

int main(int argc, char** argv) {
    std::string address = "127.0.0.1";
    int port = 7300;
    std::size_t per_address = host::net::kMaxPerAddress;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help") {
            std::cout << kUsage;
            return 0;
        }
        if (a == "--version") {
            std::cout << "gloobix-relay " << GLOOBIX_VERSION << "\n";
            return 0;
        }
        // A bad value does not continue: it falls through to the error below, which picks its
        // words by the option's prefix.
        if (a.rfind("--listen=", 0) == 0 && host::net::split_address(a.substr(9), address, port)) continue;
        if (a.rfind("--per-address=", 0) == 0) {
            if (auto n = host::input::parse_decimal(a.substr(14), 1'000'000)) {
                per_address = static_cast<std::size_t>(*n);
                continue;
            }
        }
        std::cerr << "gloobix-relay: "
                  << (a.rfind("--listen=", 0) == 0        ? a + ": expected ADDR:PORT"
                      : a.rfind("--per-address=", 0) == 0 ? a + ": expected a number of connections"
                                                          : "unknown argument '" + a + "'")
                  << " (see --help)\n";
        return 2;
    }
    host::net::WsRelay relay;
    relay.set_max_per_address(per_address);
    if (std::string err = relay.listen(address, port); !err.empty()) {
        std::cerr << "gloobix-relay: " << err << "\n";
        return 2;
    }
    // An address with colons gets brackets, so ::1 on port 7300 reads [::1]:7300. The line is
    // flushed at once, ahead of the call to run.
    std::cout << "gloobix-relay: listening on "
              << (address.find(':') != std::string::npos ? "[" + address + "]" : address) << ":" << relay.port()
              << std::endl;
    // Set before the handlers are installed, so that the first signal caught finds the relay.
    running = &relay;
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    relay.run();
    // The handlers stay installed after run returns; cleared here, the pointer does not outlive
    // the relay, which goes when main returns.
    running = nullptr;
    return 0;
}
