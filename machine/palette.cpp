/*
 * Routes port writes to the digital registers or the analog entries according to the colour mode,
 * and advances one generation counter on real changes so that readers can tell when their copy is
 * stale.
 */
#include "machine/palette.h"

namespace pc98 {

void Palette::reset() {
    entries_ = {};
    digital_ = {};
    entry_generation_.fill(++generation_);
    index_ = mode_ = border_ = 0;
    analog_ = false;
    logging_ = false;
    log_.clear();
}

void Palette::write_mode(std::uint8_t v) {
    mode_ = v;
    if ((v & 0xFE) != 0) return;
    const bool analog = (v & 1) != 0;
    if (analog != analog_) ++generation_;
    analog_ = analog;
}

void Palette::write_port(std::uint16_t port, std::uint8_t v, Nanos at) {
    if (!analog_) {
        // Maps the even ports to 0 to 3: 0xAC gives 4 / 2 = 2.
        std::uint8_t& reg = digital_[(port - 0xA8) / 2 & 3];
        if (reg != v) ++generation_;
        reg = v;
        return;
    }
    switch (port) {
        case 0xA8: write_index(v); break;
        case 0xAA: write_green(v, at); break;
        case 0xAC: write_red(v, at); break;
        case 0xAE: write_blue(v, at); break;
        default: break;
    }
}

void Palette::set(Nanos at, char channel, std::uint8_t v) {
    const auto value = static_cast<std::uint8_t>(v & 0x0F);
    Rgb4& e = entries_[index_];
    std::uint8_t& c = channel == 'g' ? e.green : channel == 'r' ? e.red : e.blue;
    if (c != value) {
        c = value;
        entry_generation_[index_] = ++generation_;
    }
    // Logged even when the value was already there, unlike the generation, which moves only on a
    // change.
    if (logging_) log_.push_back(Write{at, index_, channel, value});
}

}  // namespace pc98
