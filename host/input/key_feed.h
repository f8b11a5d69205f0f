#pragma once
// Every key event reaches the machine through here, whoever makes it (a key
// script, the window, a computer player), so that a recording sees them all
// at the virtual time the machine saw them. Each run owns its feed.
#include <cstdint>
#include <functional>
#include <string>

#include "host/input/key_script.h"
#include "machine/machine.h"

namespace host::input {

class KeyFeed {
public:
    explicit KeyFeed(pc98::Machine& m) : machine_(m) {}
    ~KeyFeed() { stop_recording(); }
    KeyFeed(const KeyFeed&) = delete;
    KeyFeed& operator=(const KeyFeed&) = delete;

    // Starts a recording: the seed line now, the events as they happen,
    // each written through to the file as it comes, so that a killed run
    // leaves the recording of what was played. Empty, or why not.
    std::string start_recording(const std::string& path, std::uint16_t seed);
    // Closes the recording; empty, or why a write failed (the first time).
    std::string stop_recording();

    // Schedules a script's events at their times.
    void schedule(const KeyScript& script);
    // The event at the next whole millisecond of virtual time, so that a
    // recording written in milliseconds replays it at exactly that moment.
    // Returns that millisecond.
    std::uint64_t send_soon(KeyEvent::Kind kind, std::uint8_t value);

    std::uint64_t last_event_ms() const { return last_ms_; }

    // Decides on every key the sources make from now on, before it is
    // scheduled: false drops it, and it may move the key later. A match
    // shared with other machines lets only the leader's keys through, and
    // not before the moment the lead came to it.
    using Gate = std::function<bool(KeyEvent&)>;
    void set_gate(Gate gate) { gate_ = std::move(gate); }
    // A key event decided elsewhere (another machine's), at its time.
    void deliver(const KeyEvent& ev);

private:
    void apply(const KeyEvent& ev);

    void record(const std::string& line);

    pc98::Machine& machine_;
    int record_fd_ = -1;
    std::string record_failure_;
    std::size_t recorded_bytes_ = 0;  // whole lines written so far
    std::uint64_t last_ms_ = 0;
    Gate gate_;
};

}  // namespace host::input
