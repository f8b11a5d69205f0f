#include "host/run/output_check.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "files/atomic_file.h"
#include "files/regular_input.h"
#include "host/input/excerpt.h"

namespace host {

std::string unwritable_reason(const std::string& path, bool in_place) {
    if (path.empty()) return "an empty name";
    std::string target = path;
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            return errno == ENOENT ? "a symbolic link to nothing" : std::strerror(errno);
        }
        if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) return "";
        if (!S_ISREG(st.st_mode)) return "not a file but " + files::describe_kind(st.st_mode);
        if (in_place && ::access(path.c_str(), W_OK) != 0) return std::strerror(errno);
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
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        return "cannot write in the folder " + input::excerpt(folder, 100) + " (" + std::strerror(errno) + ")";
    }
    return "";
}

std::string check_outputs(const HostOptions& o) {
    struct Output {
        std::string option;  // as the user wrote it, up to the file name
        std::string path;
        bool in_place;
    };
    std::vector<Output> outputs;
    for (const Shot& s : o.shots) outputs.push_back({"--shot=" + std::to_string(s.ms) + ":", s.file, false});
    for (const Shot& s : o.window_shots) {
        outputs.push_back({"--window-shot=" + std::to_string(s.ms) + ":", s.file, false});
    }
    if (!o.exit_shot.empty()) outputs.push_back({"--shot-at-exit=", o.exit_shot, false});
    if (!o.cpu_stats.empty()) outputs.push_back({"--cpu-stats=", o.cpu_stats, false});
    if (!o.gif.empty()) outputs.push_back({"--gif=", o.gif, true});
    if (!o.wav.empty()) outputs.push_back({"--wav=", o.wav, true});
    if (!o.record.empty()) outputs.push_back({"--record=", o.record, true});
    for (const Output& out : outputs) {
        if (std::string why = unwritable_reason(out.path, out.in_place); !why.empty()) {
            return out.option + input::excerpt(out.path, 100) + ": " + why;
        }
    }
    return "";
}

}  // namespace host
