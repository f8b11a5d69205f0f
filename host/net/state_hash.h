#pragma once
// What peers compare each virtual second to know they still play the same
// match: the graphics planes of both pages, the palette, the match's state
// and the generator.
#include <cstdint>

#include "machine/machine.h"

namespace host::net {

std::uint64_t state_hash(const pc98::Machine& m);

}  // namespace host::net
