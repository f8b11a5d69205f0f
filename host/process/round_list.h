#pragma once
// The rounds a person can pick by name: the round files in the rounds
// folders the game looks in for a bare name.
#include <string>
#include <vector>

#include "host/process/directory_files.h"

namespace host {

// Names without ".dat", sorted, each once.
std::vector<std::string> round_names(const FilePlaces& places);

}  // namespace host
