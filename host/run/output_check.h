#pragma once
// Every output a run is asked to write, checked before the game starts:
// a file that could not be written at the end should not cost the run
// first. The write itself can still fail (a full disk); that is said then.
#include <string>
#include <vector>

#include "host/run/options.h"

namespace host {

// Why `path` cannot be written, or empty. An output needs a folder it may
// create files in (a whole file is written beside and renamed into place)
// and, when it is there, the file itself must be writable, as for any
// program that writes over a file. A pipe or a character device is written
// as it is; a directory, a socket or a link to nothing is refused.
std::string unwritable_reason(const std::string& path);

// A file the run reads: what it is to the run ("the round maze.dat") and
// where it was found.
struct ReadFile {
    std::string what;
    std::string path;
};

// The first output named in the options that cannot be written, as the
// one line that refuses the run ("--wav=x/a.wav: the folder x does not
// exist"); empty when all can be. Two outputs may not name one file, nor an
// output a file the run reads (`reads`), through whatever links: one would
// spoil the other. Character devices (/dev/null) take any number.
std::string check_outputs(const HostOptions& options, const std::vector<ReadFile>& reads = {});

}  // namespace host
