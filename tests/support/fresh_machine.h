#pragma once
// Test fixture helpers: a machine reset for each test, files in memory.
#include <memory>

#include "machine/machine.h"

namespace testing_support {

// Resets the one machine and lends it an in-memory file store.
std::shared_ptr<pc98::MemoryFileStore> fresh_machine(const pc98::MachineConfig& config = {});

// The 16-colour palette mode, which the game's graphics_open chooses before
// anything else: tests of the game's palette and drawing code that do not
// open the graphics start from it (the machine starts in 8-colour mode, where
// the palette ports are the digital registers).
void choose_16_colours();

}  // namespace testing_support
