/*
 * Claims the first free numbered screenshot name, trying the numbers from 1 upwards and leaving an
 * empty file as the claim.
 */
#include "host/media/screenshot_name.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace host::media {

ClaimedName claim_screenshot_name(const std::string& folder) {
    for (int n = 1; n < 100000; ++n) {
        char name[32];
        // Pads to three digits but does not cut: 7 gives 007, 1000 stays 1000.
        std::snprintf(name, sizeof name, "gloobix-%03d.png", n);
        const std::string path = folder == "." ? std::string(name) : folder + "/" + name;
        // O_CREAT with O_EXCL checks and creates in one step.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return {path, ""};
        }
        // Anything under the name, a dangling link too, says "taken".
        if (errno != EEXIST) return {"", path + ": " + std::strerror(errno)};
    }
    return {"", "no free screenshot name in " + folder};
}

}  // namespace host::media
