/*
 * Gives host routines far addresses and finds them again, so that a plain address stored in a
 * vector can be turned back into a routine.
 */
#include "machine/vectors.h"

namespace pc98 {

void Vectors::reset() {
    table_.fill(FarPtr{});
    code_.clear();
    addresses_.clear();
    next_offset_ = 0x0100;
}

FarPtr Vectors::address_of(Routine r) {
    auto it = addresses_.find(r);
    if (it != addresses_.end()) return it->second;
    const FarPtr p{next_offset_, kProgramCodeSegment};
    // Addresses lie sixteen bytes apart: after a reset the first is 1000:0100, the next 1000:0110.
    next_offset_ = static_cast<std::uint16_t>(next_offset_ + 0x10);
    addresses_[r] = p;
    code_[p] = r;
    return p;
}

void Vectors::install_system(std::uint8_t vector, std::uint16_t offset, Routine r) {
    const FarPtr p{offset, kSystemCodeSegment};
    code_[p] = r;
    table_[vector] = p;
}

Routine Vectors::routine_at(FarPtr p) const {
    auto it = code_.find(p);
    return it == code_.end() ? nullptr : it->second;
}

}  // namespace pc98
