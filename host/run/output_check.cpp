/*
 * Checks, before a run starts, that its output files can be written and that none would spoil
 * another output or a file the run reads. check_outputs lists the requested outputs and takes each
 * in turn through unwritable_reason, a lock check if it is a stream, and identity_of. The
 * resulting identity is compared with the outputs before it and with the files read. The first
 * problem ends the check and comes back as text; an empty string means there was none.
 */
#include "host/run/output_check.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "files/atomic_file.h"
#include "files/regular_input.h"
#include "files/stream_output.h"
#include "host/input/excerpt.h"

namespace host {

namespace {

// What makes two names one file: the file itself when it is there, else
// the place it would be made in, its folder's links followed.
struct Identity {
    bool device = false;  // a character device: shared freely
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    // Filled only when the file does not exist; same() then compares it instead of dev and ino.
    std::string place;
    bool same(const Identity& o) const {
        // If just one of the two exists they cannot be one file, so dev and ino are never compared
        // with unset values.
        if (device || o.device || exists != o.exists) return false;
        return exists ? dev == o.dev && ino == o.ino : place == o.place;
    }
};

Identity identity_of(const std::string& path) {
    Identity id;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        id.exists = true;
        id.device = S_ISCHR(st.st_mode);
        id.dev = st.st_dev;
        id.ino = st.st_ino;
        return id;
    }
    const std::string folder = files::folder_of(path);
    const std::string real = files::real_path(folder);
    const auto slash = path.rfind('/');
    // If the folder out leads to /srv/shots, out/a.png becomes /srv/shots/a.png. A folder that
    // cannot be resolved is kept as written, and a name without a slash is used whole.
    id.place = (real.empty() ? folder : real) + "/" + (slash == std::string::npos ? path : path.substr(slash + 1));
    return id;
}

}  // namespace

std::string unwritable_reason(const std::string& path) {
    if (path.empty()) return "an empty name";
    std::string target = path;
    bool exists = false;
    struct stat link {};
    // lstat sees the link itself and stat what it leads to; only both together tell a dangling
    // link from a name not yet used.
    if (::lstat(path.c_str(), &link) == 0) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            return errno == ENOENT ? "a symbolic link to nothing" : std::strerror(errno);
        }
        // Returned before the folder is looked at, since nothing is created there: /dev/null is
        // accepted though /dev is not writable.
        if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) return "";
        if (!S_ISREG(st.st_mode)) return "not a file but " + files::describe_kind(st.st_mode);
        exists = true;
        // The file a link leads to, so its folder is the one written in.
        if (S_ISLNK(link.st_mode)) {
            if (std::string real = files::real_path(path); !real.empty()) target = real;
        }
    } else if (errno != ENOENT) {
        return std::strerror(errno);
    }
    const std::string folder = files::folder_of(target);
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0) {
        if (errno == ENOENT) return "the folder " + input::excerpt(folder, 100) + " does not exist";
        return input::excerpt(folder, 100) + ": " + std::strerror(errno);
    }
    if (!S_ISDIR(dir.st_mode)) return input::excerpt(folder, 100) + " is not a folder";
    // Creating a name in a folder takes both write and search permission.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        return "cannot write in the folder " + input::excerpt(folder, 100) + " (" + std::strerror(errno) + ")";
    }
    // A file the user may not write is not replaced behind its back, even
    // where its folder would allow it.
    if (exists && ::access(path.c_str(), W_OK) != 0) return std::strerror(errno);
    return "";
}

std::string check_outputs(const HostOptions& o, const std::vector<ReadFile>& reads) {
    struct Output {
        std::string option;  // as the user wrote it, up to the file name
        std::string path;
        bool stream;  // written in place as it goes, locked
        Identity id;
    };
    std::vector<Output> outputs;
    for (const TimedShot& s : o.shots) outputs.push_back({"--shot=" + std::to_string(s.ms) + ":", s.file, false, {}});
    for (const TimedShot& s : o.window_shots) {
        outputs.push_back({"--window-shot=" + std::to_string(s.ms) + ":", s.file, false, {}});
    }
    if (!o.exit_shot.empty()) outputs.push_back({"--shot-at-exit=", o.exit_shot, false, {}});
    if (!o.cpu_stats.empty()) outputs.push_back({"--cpu-stats=", o.cpu_stats, false, {}});
    if (!o.gif.empty()) outputs.push_back({"--gif=", o.gif, true, {}});
    if (!o.wav.empty()) outputs.push_back({"--wav=", o.wav, true, {}});
    if (!o.record.empty()) outputs.push_back({"--record=", o.record, true, {}});
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        Output& out = outputs[i];
        const std::string named = out.option + input::excerpt(out.path, 100);
        if (std::string why = unwritable_reason(out.path); !why.empty()) return named + ": " + why;
        // Only outputs written in place are locked, so the others skip this test.
        if (out.stream) {
            if (std::string why = files::stream_output_locked(out.path); !why.empty()) return named + ": " + why;
        }
        out.id = identity_of(out.path);
        // Earlier entries already have their identity, so looking back covers each pair once: the
        // third output is compared with the first and second.
        for (std::size_t j = 0; j < i; ++j) {
            if (outputs[j].id.same(out.id)) {
                return named + ": the same file as " + outputs[j].option + input::excerpt(outputs[j].path, 100) +
                       "; two outputs cannot share one file";
            }
        }
        for (const ReadFile& in : reads) {
            // A name not there yet counts too: --wav=gloob.fnt is refused when that is a listed
            // name, even if no such file exists.
            if (!in.path.empty() && identity_of(in.path).same(out.id)) {
                return named + ": the run reads a file of this name (" + in.what +
                       "); an output may not take its place";
            }
        }
    }
    return "";
}

}  // namespace host
