/*
 * Reads a regular file into memory under a size cap and reports failures as values. The path is
 * checked by stat, opened, then handed to read_open, which checks the open descriptor again, sizes
 * the buffer from fstat and reads to the end. That size is only a starting point: the cap is
 * applied again to the bytes that arrive.
 */
#include "files/regular_input.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

std::string describe_kind(unsigned mode) {
    // The mask drops the permission bits, so mode 0100644 matches S_IFREG.
    switch (mode & S_IFMT) {
        case S_IFREG: return "a regular file";
        case S_IFDIR: return "a directory";
        case S_IFIFO: return "a FIFO";
        case S_IFCHR: return "a character device";
        case S_IFBLK: return "a block device";
        case S_IFSOCK: return "a socket";
        case S_IFLNK: return "a symbolic link";
        default: return "not a file";
    }
}

namespace {

Input fault(InputFault f, std::string reason) {
    Input in;
    in.fault = f;
    in.reason = std::move(reason);
    return in;
}

Input system_fault(InputFault f, int error) { return fault(f, std::strerror(error)); }

std::string limit_text(std::size_t max_bytes) {
    // The largest unit that divides evenly is used: 2097152 gives 2 MiB, 1572864 gives 1536 KiB,
    // 1500 gives 1500 bytes.
    if (max_bytes >= 1024 * 1024 && max_bytes % (1024 * 1024) == 0)
        return std::to_string(max_bytes / (1024 * 1024)) + " MiB";
    if (max_bytes >= 1024 && max_bytes % 1024 == 0) return std::to_string(max_bytes / 1024) + " KiB";
    return std::to_string(max_bytes) + " bytes";
}

Input too_large(std::size_t max_bytes) {
    return fault(InputFault::too_large, "larger than the limit of " + limit_text(max_bytes));
}

Input read_open(int fd, std::size_t max_bytes) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return system_fault(InputFault::read_failed, errno);
    // Checked again on the open file: the name may have been swapped after
    // the first look.
    if (!S_ISREG(st.st_mode))
        return fault(InputFault::not_regular, "not a regular file but " + describe_kind(st.st_mode));
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > max_bytes) return too_large(max_bytes);
    Input in;
    in.bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t have = 0;
    // Success comes only from a read of 0, so a file of exactly the reported size still needs one
    // more read, into added room. When have equals max_bytes that room is one byte, and a byte
    // landing there means too large.
    for (;;) {
        // One byte more than the limit is asked for, so that a file that
        // grows while it is read is still caught.
        if (have == in.bytes.size()) in.bytes.resize(have + 1 > max_bytes ? max_bytes + 1 : have + 4096);
        const ssize_t n = ::read(fd, in.bytes.data() + have, in.bytes.size() - have);
        if (n < 0) {
            if (errno == EINTR) continue;
            return system_fault(InputFault::read_failed, errno);
        }
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
        if (have > max_bytes) return too_large(max_bytes);
    }
    // Cuts off the unread room, which would otherwise stay as trailing zero bytes.
    in.bytes.resize(have);
    return in;
}

}  // namespace

Input read_regular(const std::string& path, std::size_t max_bytes) noexcept {
    try {
        // A first look before opening: opening some devices has effects of
        // its own, and a FIFO is never opened at all.
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return system_fault(InputFault::cannot_open, errno);
        if (!S_ISREG(st.st_mode))
            return fault(InputFault::not_regular, "not a regular file but " + describe_kind(st.st_mode));
        // O_NONBLOCK keeps the open from hanging if the name became a FIFO since the stat;
        // read_open then refuses it.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return system_fault(InputFault::cannot_open, errno);
        Input in = read_open(fd, max_bytes);
        ::close(fd);
        return in;
    } catch (const std::bad_alloc&) {
        return fault(InputFault::read_failed, "out of memory");
    } catch (...) {
        // The reason stays empty here, so callers must judge by fault.
        Input in;
        in.fault = InputFault::read_failed;
        return in;
    }
}

}  // namespace files
