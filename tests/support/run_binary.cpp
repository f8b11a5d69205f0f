/*
 * Runs the built program through sh and waits for its end. A ScratchDir makes a unique directory,
 * serves as the working directory of run_gloobix and deletes itself with its contents when
 * destroyed. Standard output comes back through the pipe, while standard error goes to .stderr in
 * that directory and is read once the program has ended.
 */
#include "tests/support/run_binary.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

namespace fs = std::filesystem;

namespace {
std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}
}  // namespace

ScratchDir::ScratchDir(bool with_font) {
    std::string templ = (fs::temp_directory_path() / "gloobix-test-XXXXXX").string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
    if (with_font) fs::copy_file(std::string(GLOOBIX_BUILD_DIR) + "/gloob.fnt", file("gloob.fnt"));
}

ScratchDir::~ScratchDir() {
    // The error code keeps a failing removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void ScratchDir::write(const std::string& name, const std::string& bytes) const {
    std::ofstream(file(name), std::ios::binary) << bytes;
}

std::string ScratchDir::read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool ScratchDir::exists(const std::string& name) const { return fs::exists(file(name)); }

RunResult run_gloobix(const ScratchDir& dir, const std::vector<std::string>& args) {
    std::string cmd = "cd " + quote(dir.path()) + " && " + quote(GLOOBIX_BINARY);
    for (const auto& a : args) cmd += " " + quote(a);
    // With /dev/null as input, a program that reads gets end of file instead of waiting.
    cmd += " 2>" + quote(dir.file(".stderr")) + " </dev/null";
    RunResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.err = dir.read(".stderr");
    return r;
}

}  // namespace testing_support
