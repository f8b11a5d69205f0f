#pragma once
// Test fixture helpers: a machine reset for each test, files in memory.
#include <memory>

#include "machine/machine.h"

namespace testing_support {

// Resets the one machine and lends it an in-memory file store.
std::shared_ptr<pc98::MemoryFileStore> fresh_machine(const pc98::MachineConfig& config = {});

}  // namespace testing_support
