#pragma once
// Runs the built program as a user would, in a scratch directory.
#include <string>
#include <vector>

namespace testing_support {

struct RunResult {
    int status = -1;
    std::string out;  // stdout, byte for byte
    std::string err;
};

class ScratchDir {
public:
    // A new empty directory; with_font copies the built gloob.fnt into it.
    explicit ScratchDir(bool with_font = true);
    ~ScratchDir();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

private:
    std::string path_;
};

// Runs build/gloobix with `args` in `dir`.
RunResult run_gloobix(const ScratchDir& dir, const std::vector<std::string>& args);

}  // namespace testing_support
