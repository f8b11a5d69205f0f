#pragma once
// The beeper: counter 1 of the interval-timer chip (data port 3FDBh) sets
// the pitch, bit 3 of the system 8255's port C (set/reset through port 37h)
// gates it. Every change is kept with its time so that tests can read what
// sounded when and the sound front end can render it.
#include <cstdint>
#include <vector>

#include "machine/clock.h"

namespace pc98 {

constexpr double kCounterClock5MHz = 2457600.0;
constexpr double kCounterClock8MHz = 1996800.0;

class Beeper {
public:
    struct Change {
        Nanos at;
        std::uint16_t divisor;  // as loaded; 0 counts 65536
        bool sounding;
    };

    void reset(bool eight_mhz_clock);

    // 3FDBh: low byte, then high byte; the divisor takes effect with the high byte.
    void write_counter(std::uint8_t v, Nanos at);
    // 37h: bit set/reset of port C; only bit 3 (the gate, active low) matters here.
    void write_port_c_control(std::uint8_t v, Nanos at);
    // 42h: bit 5 set on machines whose counter runs at 1.9968 MHz.
    std::uint8_t read_port_b() const { return eight_mhz_ ? 0x20 : 0x00; }

    bool sounding() const { return sounding_; }
    std::uint16_t divisor() const { return divisor_; }
    double counter_clock() const { return eight_mhz_ ? kCounterClock8MHz : kCounterClock5MHz; }
    // Frequency of the square wave for the current divisor.
    double frequency() const;

    const std::vector<Change>& changes() const { return changes_; }
    // Lets a consumer that has rendered the log drop what it no longer needs,
    // keeping the last change as the state to continue from.
    void drop_changes_before(Nanos at);

private:
    void record(Nanos at);

    bool eight_mhz_ = false;
    bool low_next_ = true;
    std::uint8_t low_byte_ = 0;
    std::uint16_t divisor_ = 0;
    bool sounding_ = false;
    std::vector<Change> changes_;
};

}  // namespace pc98
