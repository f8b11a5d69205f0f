/*
 * Serves in-memory files through handles; each open has its own read position over the stored
 * bytes, which are not copied.
 */
#include "machine/disk.h"

#include <algorithm>
#include <cstring>

namespace pc98 {

int MemoryFileStore::open(const std::string& name) {
    auto it = files_.find(name);
    if (it == files_.end()) return -1;
    const int h = next_++;
    open_[h] = Open{&it->second, 0};
    return h;
}

std::size_t MemoryFileStore::read(int handle, std::uint8_t* buf, std::size_t n) {
    auto it = open_.find(handle);
    if (it == open_.end()) return 0;
    Open& o = it->second;
    // With 10 bytes and the position at 8, a read of 4 returns 2, the next 0.
    const std::size_t k = std::min(n, o.data->size() - o.pos);
    if (k) std::memcpy(buf, o.data->data() + o.pos, k);
    o.pos += k;
    return k;
}

void MemoryFileStore::close(int handle) { open_.erase(handle); }

}  // namespace pc98
