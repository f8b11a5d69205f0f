#include "files/stream_output.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

namespace {

constexpr char kLocked[] = "another program is writing this file (it is locked)";

StreamOutput refused(int fd, std::string reason) {
    if (fd >= 0) ::close(fd);
    StreamOutput s;
    s.reason = std::move(reason);
    return s;
}

}  // namespace

StreamOutput open_stream_output(const std::string& path) noexcept {
    try {
        // Not emptied on the open: another run may be writing it.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd < 0) return refused(-1, errno == ENXIO ? "a FIFO that nobody reads" : std::strerror(errno));
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        struct stat st {};
        if (::fstat(fd, &st) != 0) return refused(fd, std::strerror(errno));
        StreamOutput s;
        s.fd = fd;
        s.regular = S_ISREG(st.st_mode);
        if (!s.regular) return s;
        // A file system without locks (some network ones) is written unlocked.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            return refused(fd, kLocked);
        }
        if (::ftruncate(fd, 0) != 0) return refused(fd, std::strerror(errno));
        return s;
    } catch (...) {
        return refused(-1, "out of memory");
    }
}

std::string stream_output_locked(const std::string& path) noexcept {
    try {
        // Neither made nor emptied, and never a FIFO's writer: closing it
        // would end a reader's input.
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "";
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return "";
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(fd);
        return locked ? kLocked : "";
    } catch (...) {
        return "";
    }
}

}  // namespace files
