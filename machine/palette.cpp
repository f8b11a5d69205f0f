#include "machine/palette.h"

namespace pc98 {

void Palette::reset() {
    entries_ = {};
    entry_generation_.fill(++generation_);
    index_ = mode_ = border_ = 0;
    logging_ = false;
    log_.clear();
}

void Palette::set(Nanos at, char channel, std::uint8_t v) {
    const auto value = static_cast<std::uint8_t>(v & 0x0F);
    Rgb4& e = entries_[index_];
    std::uint8_t& c = channel == 'g' ? e.green : channel == 'r' ? e.red : e.blue;
    if (c != value) {
        c = value;
        entry_generation_[index_] = ++generation_;
    }
    if (logging_) log_.push_back(Write{at, index_, channel, value});
}

}  // namespace pc98
