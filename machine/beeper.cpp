/*
 * Builds the beeper's divisor and gate from port writes and logs the whole state, with its time,
 * whenever a divisor is completed or the gate bit is written, even if nothing changed.
 */
#include "machine/beeper.h"

#include <algorithm>

namespace pc98 {

void Beeper::reset(bool eight_mhz_clock) {
    eight_mhz_ = eight_mhz_clock;
    low_next_ = true;
    low_byte_ = 0;
    divisor_ = eight_mhz_clock ? 889 : 1229;  // the BIOS's default beep tone
    sounding_ = false;
    changes_.clear();
}

void Beeper::write_counter(std::uint8_t v, Nanos at) {
    if (low_next_) {
        low_byte_ = v;
        low_next_ = false;
        return;
    }
    low_next_ = true;
    // The default 889 would arrive as 79h, then 03h: 3 * 256 + 121.
    divisor_ = static_cast<std::uint16_t>(low_byte_ | (v << 8));
    record(at);
}

void Beeper::write_port_c_control(std::uint8_t v, Nanos at) {
    if (v & 0x80) return;  // a mode word, not a bit command
    const int bit = (v >> 1) & 7;
    if (bit != 3) return;
    // 06h clears bit 3 and sounds; 07h sets it and silences.
    sounding_ = (v & 1) == 0;
    record(at);
}

double Beeper::frequency() const {
    const double counts = divisor_ == 0 ? 65536.0 : divisor_;
    return counter_clock() / counts;
}

void Beeper::record(Nanos at) { changes_.push_back(Change{at, divisor_, sounding_}); }

void Beeper::drop_changes_before(Nanos at) {
    auto it = std::find_if(changes_.begin(), changes_.end(), [at](const Change& c) { return c.at >= at; });
    // Keeps the state in force just before `at`: of changes at 10, 20 and 30, a cut at 25 leaves
    // 20 and 30.
    if (it != changes_.begin()) --it;
    changes_.erase(changes_.begin(), it);
}

}  // namespace pc98
