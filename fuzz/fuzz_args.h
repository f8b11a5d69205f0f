#pragma once
// Fuzz input as a command line: the bytes split at each NUL into arguments,
// after a program name, as a shell would hand them over.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzzing {

class Args {
public:
    Args(const std::uint8_t* data, std::size_t size, std::size_t max_args = 32) {
        add("gloobix");
        std::string word;
        for (std::size_t i = 0; i < size && storage_.size() <= max_args; ++i) {
            if (data[i] == 0) {
                add(word);
                word.clear();
            } else {
                word.push_back(static_cast<char>(data[i]));
            }
        }
        if (!word.empty() && storage_.size() <= max_args) add(word);
        for (auto& s : storage_) argv_.push_back(s.data());
        argv_.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(storage_.size()); }
    char** argv() { return argv_.data(); }

private:
    // Each argument in its own allocation, so that a read past its NUL is seen.
    void add(const std::string& w) {
        storage_.emplace_back(w.begin(), w.end());
        storage_.back().push_back('\0');
    }

    std::vector<std::vector<char>> storage_;
    std::vector<char*> argv_;
};

}  // namespace fuzzing
