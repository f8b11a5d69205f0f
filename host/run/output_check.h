#pragma once
// Every output a run is asked to write, checked before the game starts:
// a file that could not be written at the end should not cost the run
// first. The write itself can still fail (a full disk); that is said then.
#include <string>

#include "host/run/options.h"

namespace host {

// Why `path` cannot be written, or empty. A whole-file output needs a
// folder it may create files in (it is written beside and renamed into
// place); one written in place (`in_place`) also needs the file itself to
// be writable when it is there. A pipe or a character device is written as
// it is; a directory, a socket or a link to nothing is refused.
std::string unwritable_reason(const std::string& path, bool in_place);

// The first output named in the options that cannot be written, as the
// one line that refuses the run ("--wav=x/a.wav: the folder x does not
// exist"); empty when all can be.
std::string check_outputs(const HostOptions& options);

}  // namespace host
