#include "machine/palette.h"

namespace pc98 {

void Palette::reset() {
    entries_ = {};
    index_ = mode_ = border_ = 0;
    logging_ = false;
    log_.clear();
}

void Palette::set(Nanos at, char channel, std::uint8_t v) {
    const auto value = static_cast<std::uint8_t>(v & 0x0F);
    Rgb4& e = entries_[index_];
    (channel == 'g' ? e.green : channel == 'r' ? e.red : e.blue) = value;
    if (logging_) log_.push_back(Write{at, index_, channel, value});
}

}  // namespace pc98
