#pragma once
// The machine's DOS files are the host's, by name from the current
// directory. The game opens only its font and a round: when the current
// directory has no such file, the font is also looked for beside the
// program and in the installed data folder, a round (a bare name) in the
// rounds folders there. A file where the user stands always wins.
//
// The store also watches what the game gets: a round that is not there or
// is not a round file is said on the host's side (the game then plays its
// built-in field without a word), and a missing font can be explained.
#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "machine/disk.h"
#include "src/board/round.h"

namespace host {

// The name the game opens its font by.
inline constexpr char kFontName[] = "gloob.fnt";

struct FilePlaces {
    std::vector<std::string> font_folders;   // looked in after the current directory, in order
    std::vector<std::string> round_folders;  // the same for a round's bare name

    // Beside the program (its own folder and its rounds/), then the data
    // folder it was built to be installed with.
    static FilePlaces standard();
};

class DirectoryFileStore : public pc98::FileStore {
public:
    // `note` gets each line the store has to say while the game runs.
    explicit DirectoryFileStore(FilePlaces places = FilePlaces::standard(),
                                std::function<void(const std::string&)> note = nullptr);
    ~DirectoryFileStore() override;
    DirectoryFileStore(const DirectoryFileStore&) = delete;
    DirectoryFileStore& operator=(const DirectoryFileStore&) = delete;

    int open(const std::string& name) override;
    std::size_t read(int handle, std::uint8_t* buf, std::size_t n) override;
    void close(int handle) override;

    // The path the store serves `name` from, or empty; then `why` (when
    // given) holds what stands in the way ("maze.dat is a folder"), or is
    // empty when nothing is there at all.
    std::string find(const std::string& name, std::string* why = nullptr) const;

    // When the game asked for its font and none was found: the line that
    // says where it was looked for. Empty otherwise.
    std::string missing_font_note() const;

private:
    struct Open {
        std::FILE* file = nullptr;
        bool round = false;
        std::string path;        // where it was found
        std::size_t head_n = 0;  // bytes of `head` served so far
        std::array<std::uint8_t, gloobix::kRoundFileSize> head{};
    };
    std::vector<std::string> places_for(const std::string& name) const;
    void say(const std::string& line);
    void judge_round(const Open& o);

    FilePlaces places_;
    std::function<void(const std::string&)> note_;
    std::map<int, Open> open_;
    int next_ = 5;
    bool font_missing_ = false;
    std::string font_unreadable_;  // what stood under the font's name, when something did
    std::set<std::string> said_;   // each line once, however often the game tries
};

}  // namespace host
