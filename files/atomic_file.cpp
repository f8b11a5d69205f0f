#include "files/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "files/regular_input.h"

namespace files {

namespace {

Written failed(OutputFault f, std::string reason) {
    Written w;
    w.fault = f;
    w.reason = std::move(reason);
    return w;
}

Written system_failure(int error) { return failed(OutputFault::write_failed, std::strerror(error)); }

// Every byte, through short writes and interrupted calls.
int write_all(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// A pipe or character device: written as it is, in place.
Written write_direct(const std::string& path, std::string_view bytes) {
    // Not blocking on the open: a FIFO that nobody reads is an error, not
    // a hang. Writes then block as usual.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENXIO) return failed(OutputFault::write_failed, "a FIFO that nobody reads");
        return system_failure(errno);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    int error = write_all(fd, bytes);
    if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
    return error == 0 ? Written{} : system_failure(error);
}

std::string name_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::atomic<unsigned> temp_counter{0};

// Writes `bytes` next to `target` and renames the result over it. `mode`
// is the old file's permissions, or -1 for a new file (the umask decides).
Written replace(const std::string& target, std::string_view bytes, int mode) {
    const std::string folder = folder_of(target);
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // Hidden, and named after the file, so a leftover from a killed run
        // says what it was.
        temp = folder + "/." + name_of(target) + "." + std::to_string(::getpid()) + "." +
               std::to_string(temp_counter.fetch_add(1)) + ".tmp";
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return system_failure(errno);
    }
    if (fd < 0) return system_failure(EEXIST);
    int error = write_all(fd, bytes);
    if (error == 0 && mode >= 0 && ::fchmod(fd, static_cast<mode_t>(mode)) != 0) error = errno;
    if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) error = errno;
    if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
    if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temp.c_str());
        return system_failure(error);
    }
    return {};
}

}  // namespace

std::string folder_of(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string real_path(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return "";
    std::string out = real;
    std::free(real);  // NOLINT(cppcoreguidelines-no-malloc): realpath's buffer
    return out;
}

Written write_whole(const std::string& path, std::string_view bytes) noexcept {
    try {
        if (path.empty()) return failed(OutputFault::refused, "an empty name");
        struct stat link {};
        if (::lstat(path.c_str(), &link) != 0) {
            if (errno == ENOENT) return replace(path, bytes, -1);
            return system_failure(errno);
        }
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            if (errno == ENOENT) return failed(OutputFault::refused, "a symbolic link to nothing");
            return system_failure(errno);
        }
        if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) return write_direct(path, bytes);
        if (!S_ISREG(st.st_mode)) {
            std::string what = S_ISLNK(link.st_mode) ? "a symbolic link to " : "";
            return failed(OutputFault::refused, what + describe_kind(st.st_mode));
        }
        // A file the user may not write is refused, as a program writing
        // into it would be: renaming over it would replace it (and part it
        // from its other names) behind its owner's back.
        if (::access(path.c_str(), W_OK) != 0) return system_failure(errno);
        if (!S_ISLNK(link.st_mode)) return replace(path, bytes, static_cast<int>(st.st_mode & 07777));
        // Through the link to the file it names: the link stays.
        const std::string target = real_path(path);
        if (target.empty()) return system_failure(errno);
        return replace(target, bytes, static_cast<int>(st.st_mode & 07777));
    } catch (const std::bad_alloc&) {
        return failed(OutputFault::write_failed, "out of memory");
    } catch (...) {
        Written w;
        w.fault = OutputFault::write_failed;
        return w;
    }
}

void report_file_size_limit_as_error() noexcept { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace files
