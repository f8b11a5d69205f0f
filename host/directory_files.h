#pragma once
// The machine's DOS files are the host's, by name from the current directory.
#include <cstdio>
#include <map>

#include "machine/disk.h"

namespace host {

class DirectoryFileStore : public pc98::FileStore {
public:
    ~DirectoryFileStore() override;
    int open(const std::string& name) override;
    std::size_t read(int handle, std::uint8_t* buf, std::size_t n) override;
    void close(int handle) override;

private:
    std::map<int, std::FILE*> open_;
    int next_ = 5;
};

}  // namespace host
