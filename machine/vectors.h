#pragma once
// The interrupt vector table and the code that far addresses stand for.
// Program routines (interrupt handlers) are host functions; each gets a far
// address in the program's code segment the first time it is named, so a
// vector holds a plain 32-bit far address as on the machine.
#include <array>
#include <cstdint>
#include <map>

namespace pc98 {

struct FarPtr {
    std::uint16_t offset = 0;
    std::uint16_t segment = 0;
    bool operator==(const FarPtr&) const = default;
    bool operator<(const FarPtr& o) const { return segment != o.segment ? segment < o.segment : offset < o.offset; }
};

using Routine = void (*)();

class Vectors {
public:
    static constexpr std::uint16_t kProgramCodeSegment = 0x1000;
    static constexpr std::uint16_t kSystemCodeSegment = 0xFD80;

    void reset();

    FarPtr get(std::uint8_t n) const { return table_[n]; }
    void set(std::uint8_t n, FarPtr p) { table_[n] = p; }

    // Far address of a program routine, given one on first use.
    FarPtr address_of(Routine r);
    // A system routine at a fixed address (the default handlers).
    void install_system(std::uint8_t vector, std::uint16_t offset, Routine r);
    // The routine at a far address, or nullptr when nothing is there.
    Routine routine_at(FarPtr p) const;

private:
    std::array<FarPtr, 256> table_{};
    std::map<FarPtr, Routine> code_;
    std::map<Routine, FarPtr> addresses_;
    std::uint16_t next_offset_ = 0x0100;
};

}  // namespace pc98
