/*
 * Renders the beeper's logged changes into blocks of samples; until start() has made a
 * synthesizer, pump() returns an empty block.
 */
#include "host/media/beeper_stream.h"

namespace host::media {

void BeeperStream::start(const pc98::Machine& m) {
    synth_ = std::make_unique<BeeperSynth>(m.beeper.counter_clock(), m.beeper.divisor());
}

const std::vector<std::int16_t>& BeeperStream::pump(pc98::Machine& m) {
    block_.clear();
    if (!synth_) return block_;
    synth_->render(m.beeper.changes(), m.clock.now(), block_);
    wav.write(block_.data(), block_.size());
    // Must follow render(), which reads these changes and advances next_sample_time().
    m.beeper.drop_changes_before(synth_->next_sample_time());
    return block_;
}

}  // namespace host::media
