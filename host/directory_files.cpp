#include "host/directory_files.h"

#include <sys/stat.h>

namespace host {

DirectoryFileStore::~DirectoryFileStore() {
    for (auto& [h, f] : open_) std::fclose(f);
}

int DirectoryFileStore::open(const std::string& name) {
    // Only regular files: a directory or a device under a round's name is
    // not a file the game can read.
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) return -1;
    const int h = next_++;
    open_[h] = f;
    return h;
}

std::size_t DirectoryFileStore::read(int handle, std::uint8_t* buf, std::size_t n) {
    auto it = open_.find(handle);
    return it == open_.end() ? 0 : std::fread(buf, 1, n, it->second);
}

void DirectoryFileStore::close(int handle) {
    auto it = open_.find(handle);
    if (it == open_.end()) return;
    std::fclose(it->second);
    open_.erase(it);
}

}  // namespace host
