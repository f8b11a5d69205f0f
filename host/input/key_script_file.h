#pragma once
// The key script an --input option names, read from a host file.
#include <string>

#include "host/input/key_script.h"

namespace host::input {

// Reads and parses the script at `path` under the scripts' size cap: the
// line that refuses the run, or "" with `script` filled.
std::string read_key_script_file(const std::string& path, KeyScript& script);

}  // namespace host::input
