#pragma once
// Bounds on what a run can be asked for from outside. A key event or a stop
// time a year away would keep the machine running for a day of wall time
// headless; a key script is text a person or a recording wrote.
#include <cstddef>
#include <cstdint>

namespace host::input {

// The latest virtual time an option or a key script may name: 24 hours.
constexpr std::uint64_t kMaxMs = 24ull * 60 * 60 * 1000;
// The largest key script read: 16 MiB (a recording of a day's play at a
// key event a second is some 1.5 MB).
constexpr std::size_t kMaxKeyScriptBytes = 16u * 1024 * 1024;

}  // namespace host::input
