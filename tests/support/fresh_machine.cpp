/*
 * Resets the one shared machine, then attaches a new in-memory file store, which the caller shares
 * through the returned pointer.
 */
#include "tests/support/fresh_machine.h"

namespace testing_support {

std::shared_ptr<pc98::MemoryFileStore> fresh_machine(const pc98::MachineConfig& config) {
    auto files = std::make_shared<pc98::MemoryFileStore>();
    pc98::machine().reset(config);
    pc98::machine().set_file_store(files);
    return files;
}

void choose_16_colours() { pc98::machine().out(0x6A, 0x01); }

}  // namespace testing_support
