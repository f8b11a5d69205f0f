#pragma once
// The palette: the mode register (port 6Ah), the four ports A8h-AEh that
// are the analog palette in 16-colour mode and the digital palette
// registers in 8-colour mode, and the border register (6Ch).
#include <array>
#include <cstdint>
#include <vector>

#include "machine/clock.h"

namespace pc98 {

struct Rgb4 {
    std::uint8_t green = 0, red = 0, blue = 0;
    bool operator==(const Rgb4&) const = default;
};

class Palette {
public:
    // One write of an intensity port, kept when logging is on.
    struct Write {
        Nanos at;
        std::uint8_t index;
        char channel;  // 'g', 'r' or 'b'
        std::uint8_t value;
    };

    void reset();

    // Port 6Ah: bits 7-1 name one of the display's mode flip-flops, bit 0
    // is its new state. Flip-flop 0 is the colour mode: 8 colours from the
    // digital registers (as the machine starts) or 16 from the analog
    // entries. The others do not concern the palette.
    void write_mode(std::uint8_t v);
    bool analog() const { return analog_; }
    // The last value written to port 6Ah.
    std::uint8_t mode() const { return mode_; }

    // Ports A8h, AAh, ACh, AEh as the CPU writes them: in 16-colour mode the
    // entry index and its green, red and blue; in 8-colour mode the digital
    // registers, which leave the analog entries as they are.
    void write_port(std::uint16_t port, std::uint8_t v, Nanos at);

    // The analog registers themselves, whatever the mode.
    void write_index(std::uint8_t v) { index_ = v & 0x0F; }
    void write_green(std::uint8_t v, Nanos at) { set(at, 'g', v); }
    void write_red(std::uint8_t v, Nanos at) { set(at, 'r', v); }
    void write_blue(std::uint8_t v, Nanos at) { set(at, 'b', v); }
    void write_border(std::uint8_t v) { border_ = v; }

    const Rgb4& entry(int i) const { return entries_[i & 15]; }
    const std::array<Rgb4, 16>& entries() const { return entries_; }
    std::uint8_t index() const { return index_; }
    std::uint8_t border() const { return border_; }
    // Digital register 0-3 (ports A8h, AAh, ACh, AEh), as last written.
    std::uint8_t digital(int reg) const { return digital_[reg & 3]; }

    // Advanced by every write that changes an analog entry's value (a
    // write of the value already there changes nothing), a digital register
    // or the colour mode; each analog entry keeps the generation of its last
    // change. Stamps only grow, across resets too.
    std::uint64_t generation() const { return generation_; }
    std::uint64_t entry_generation(int i) const { return entry_generation_[i & 15]; }

    // Logging is off by default: a long run writes entry 11 many times a second.
    // It keeps the analog intensity writes.
    void set_logging(bool on) { logging_ = on; }
    const std::vector<Write>& log() const { return log_; }
    void clear_log() { log_.clear(); }

private:
    void set(Nanos at, char channel, std::uint8_t v);

    std::array<Rgb4, 16> entries_{};
    std::array<std::uint8_t, 4> digital_{};
    std::uint64_t generation_ = 0;
    std::array<std::uint64_t, 16> entry_generation_{};
    std::uint8_t index_ = 0;
    std::uint8_t mode_ = 0;
    bool analog_ = false;
    std::uint8_t border_ = 0;
    bool logging_ = false;
    std::vector<Write> log_;
};

}  // namespace pc98
