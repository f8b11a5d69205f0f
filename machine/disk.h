#pragma once
// The DOS file services reach files through this store. The machine owns no
// files of its own: the host lends it its current directory, tests lend it
// files held in memory.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pc98 {

class FileStore {
public:
    virtual ~FileStore() = default;
    // Opens for reading; returns a handle >= 0, or -1 when it cannot be opened.
    virtual int open(const std::string& name) = 0;
    // Reads up to n bytes; returns how many were read (0 at the end).
    virtual std::size_t read(int handle, std::uint8_t* buf, std::size_t n) = 0;
    virtual void close(int handle) = 0;
};

// Files held in memory, for tests and tools.
class MemoryFileStore : public FileStore {
public:
    void put(const std::string& name, std::vector<std::uint8_t> bytes) { files_[name] = std::move(bytes); }
    void put(const std::string& name, const std::string& bytes) {
        files_[name] = std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }
    int open(const std::string& name) override;
    std::size_t read(int handle, std::uint8_t* buf, std::size_t n) override;
    void close(int handle) override;
    int open_count() const { return static_cast<int>(open_.size()); }

private:
    struct Open {
        const std::vector<std::uint8_t>* data;
        std::size_t pos;
    };
    std::map<std::string, std::vector<std::uint8_t>> files_;
    std::map<int, Open> open_;
    int next_ = 5;
};

}  // namespace pc98
