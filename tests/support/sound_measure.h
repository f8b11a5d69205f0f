#pragma once
// Measuring rendered beeper sound in tests.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testing_support {

// Mean frequency in Hz from the rising zero crossings between two sample
// indices (clamped to the samples there are); 0 with fewer than two.
double crossing_frequency(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to);

}  // namespace testing_support
