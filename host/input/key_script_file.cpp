/*
 * Loads a key script from a regular file and puts the option's name and path before whatever error
 * stops it, whether from reading or parsing.
 */
#include "host/input/key_script_file.h"

#include <utility>

#include "files/regular_input.h"
#include "host/input/excerpt.h"
#include "host/input/limits.h"

namespace host::input {

std::string read_key_script_file(const std::string& path, KeyScript& script) {
    const std::string option = "--input=" + excerpt(path, 100);
    const files::Input in = files::read_regular(path, kMaxKeyScriptBytes);
    if (!in.ok()) return option + ": " + (in.reason.empty() ? "cannot be read" : in.reason);
    KeyScriptResult ks = parse_key_script(in.bytes);
    if (!ks.error.empty()) return option + ": " + ks.error;
    // Reached only when both steps succeeded, so a refused file leaves the caller's script
    // untouched.
    script = std::move(ks.script);
    return "";
}

}  // namespace host::input
