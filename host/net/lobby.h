#pragma once
// Before a shared match starts: opening its room (--host, with the relay in
// this process) or joining one (--join), agreeing on what must be the same
// on every machine, taking seats and waiting for the match to begin. What
// comes out is the run's command line and options as the room has them and
// the peer that plays this machine's part.
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/input/key_script.h"
#include "host/net/peer.h"
#include "host/net/ws_link.h"
#include "host/net/ws_relay.h"
#include "host/run/options.h"
#include "host/run/session.h"
#include "machine/disk.h"

namespace host::net {

constexpr int kDefaultPort = 7300;
// How long a host waits for its offered seats before computers take them.
constexpr std::uint64_t kSeatWaitMs = 10ull * 60 * 1000;

class Meeting : public SharedMatch {
public:
    Meeting() = default;
    ~Meeting() override;
    Meeting(const Meeting&) = delete;
    Meeting& operator=(const Meeting&) = delete;

    HostOptions run_options;            // with the room's seed and this machine's computer seats
    std::vector<std::string> run_args;  // program name, host options, the room's switches
    PeerSettings peer_settings;
    input::KeyScript script;  // this machine's own scripted keys (--input)
    std::unique_ptr<WsLink> link;

    std::string meet(HostOptions& o, std::vector<std::string>& args, pc98::FileStore& files, const NoteSink& notes,
                     Frontend* shown) override;
    // The peer for the run, playing through the link.
    std::unique_ptr<input::KeySource> peer() override;
    // After the run: the relay in this process (a host's) stays until the
    // others have what they need, within a bound.
    void close() override;

private:
    friend std::string meet(const HostOptions&, const std::vector<std::string>&, pc98::FileStore&,
                            const std::function<void(const std::string&)>&, Meeting&, Frontend*);
    std::unique_ptr<WsRelay> relay_;
    bool begun_ = false;
    std::thread relay_thread_;
};

// Opens or joins the room the options ask for and waits until its match
// begins; an empty string, or the one line that refuses the run (exit
// status 2). `notes` says what happens meanwhile; `shown` (may be null)
// shows the room while it waits and may start it (a host's).
std::string meet(const HostOptions& o, const std::vector<std::string>& args, pc98::FileStore& files,
                 const std::function<void(const std::string&)>& notes, Meeting& out, Frontend* shown = nullptr);

// The agreement this machine would play with: `args` the whole command line.
Agreement local_agreement(const std::vector<std::string>& args, pc98::FileStore& files, std::uint16_t seed);

// What differs between the room's agreement and this machine's, in words;
// empty when nothing does.
std::string disagreement(const Agreement& room, const Agreement& here);

}  // namespace host::net
