#pragma once
// The page's DOS files: its font, the built rounds and a round the player
// picked, held in memory and put in by the page before its one run. As the
// process's store does, it says what the game does not get, in the
// terminal's words: a round that is not there, or one the game will not take
// (the game then plays its built-in field without a word).
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "machine/disk.h"

namespace host::web {

class PageFiles : public pc98::FileStore {
public:
    explicit PageFiles(std::function<void(const std::string&)> note) : note_(std::move(note)) {}

    void put(const std::string& name, std::vector<std::uint8_t> bytes);
    void put(const std::string& name, const std::string& bytes) {
        put(name, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }

    int open(const std::string& name) override;
    std::size_t read(int handle, std::uint8_t* buf, std::size_t n) override { return files_.read(handle, buf, n); }
    void close(int handle) override { files_.close(handle); }

private:
    void say(const std::string& line);

    pc98::MemoryFileStore files_;
    std::map<std::string, std::vector<std::uint8_t>> copies_;  // what each file holds, to judge a round by
    std::function<void(const std::string&)> note_;
    std::set<std::string> said_;  // each line once, however often the game tries
};

}  // namespace host::web
