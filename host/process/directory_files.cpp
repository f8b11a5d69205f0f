/*
 * Serves files by name from disk, trying the name as given and then, for a bare name, a list of
 * fallback folders. The first path where anything stands ends the search, usable or not, and what
 * is wrong with it becomes the explanation. Reads of a round also fill a copy of its first bytes,
 * which is judged when the handle is closed. Trouble with a round is reported at once through the
 * note callback, while trouble with the font is kept until asked for.
 */
#include "host/process/directory_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "files/regular_input.h"
#include "host/input/excerpt.h"
#include "host/run/round_words.h"

namespace host {

namespace {

// readlink adds no terminator, so the string is built from the returned length. "/opt/g/bin" gives
// "/opt/g", and a program directly under the root gives "/" rather than an empty string, which
// here means unknown.
std::string program_folder() {
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    std::string path(buf, static_cast<std::size_t>(n));
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash == 0 ? 1 : slash);
}

// An empty folder leaves the name relative, and a folder ending in a slash gets no second one.
std::string joined(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// A name that names a place of its own is taken only where it points.
bool bare(const std::string& name) {
    return name.find('/') == std::string::npos && name.find('\\') == std::string::npos;
}

// Three places read "a, b or c", two read "a or b".
std::string list_of(const std::vector<std::string>& places) {
    std::string out;
    for (std::size_t i = 0; i < places.size(); ++i) {
        out += i == 0 ? "" : i + 1 == places.size() ? " or " : ", ";
        out += input::excerpt(places[i], 200);
    }
    return out;
}

}  // namespace

FilePlaces FilePlaces::standard() {
    FilePlaces p;
    const std::string self = program_folder();
    if (!self.empty()) {
        p.font_folders.push_back(self);
        p.round_folders.push_back(joined(self, "rounds"));
    }
    std::vector<std::string> data_folders;
#ifdef GLOOBIX_DATA_FROM_PROGRAM
    if (!self.empty()) data_folders.push_back(joined(self, GLOOBIX_DATA_FROM_PROGRAM));
#endif
#ifdef GLOOBIX_DATA_DIR
    data_folders.emplace_back(GLOOBIX_DATA_DIR);
#endif
    for (const std::string& data : data_folders) {
        // A data folder equal to the program's own is skipped together with its rounds folder, so
        // no place is searched or listed twice. The comparison is of text, so two spellings of one
        // folder both stay.
        if (std::find(p.font_folders.begin(), p.font_folders.end(), data) == p.font_folders.end()) {
            p.font_folders.push_back(data);
            p.round_folders.push_back(joined(data, "rounds"));
        }
    }
    return p;
}

DirectoryFileStore::DirectoryFileStore(FilePlaces places, std::function<void(const std::string&)> note)
    : places_(std::move(places)), note_(std::move(note)) {}

DirectoryFileStore::~DirectoryFileStore() {
    for (auto& [h, f] : open_) std::fclose(f.file);
}

// The name itself is always the first entry; open() relies on this when it skips that entry to
// list the folders.
std::vector<std::string> DirectoryFileStore::places_for(const std::string& name) const {
    std::vector<std::string> paths = {name};
    if (!bare(name)) return paths;
    for (const std::string& folder : name == kFontName ? places_.font_folders : places_.round_folders) {
        paths.push_back(joined(folder, name));
    }
    return paths;
}

void DirectoryFileStore::say(const std::string& line) {
    if (!note_ || !said_.insert(line).second) return;
    note_(line);
}

std::string DirectoryFileStore::find(const std::string& name, std::string* why) const {
    for (const std::string& path : places_for(name)) {
        struct stat link {};
        // lstat looks at the link itself, so a dangling link counts as present and stops the
        // search instead of being passed over.
        if (::lstat(path.c_str(), &link) != 0) continue;
        // Something stands under the name here: it is what was meant, so
        // what it is decides, rather than a file of that name elsewhere.
        struct stat st {};
        std::string reason;
        // stat follows the link, so ENOENT after a successful lstat points to a missing target.
        if (::stat(path.c_str(), &st) != 0) {
            reason = errno == ENOENT ? "is a symbolic link to nothing"
                                     : "cannot be read: " + std::string(std::strerror(errno));
        } else if (S_ISDIR(st.st_mode)) {
            reason = "is a folder";
        } else if (!S_ISREG(st.st_mode)) {
            // Never opened: a FIFO would hang the reader, a device could feed it for ever.
            reason = "is not a file but " + files::describe_kind(st.st_mode);
        } else if (::access(path.c_str(), R_OK) != 0) {
            reason = "cannot be read: " + std::string(std::strerror(errno));
        }
        if (why) *why = input::excerpt(path, 200) + " " + reason;
        return reason.empty() ? path : "";
    }
    if (why) why->clear();
    return "";
}

// Any name but the font's counts as a round. Returns a new handle, or -1 when nothing could be
// opened.
int DirectoryFileStore::open(const std::string& name) {
    const bool round = name != kFontName;
    std::string why;
    const std::string path = find(name, &why);
    std::FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (f) {
        const int h = next_++;
        Open& o = open_[h];
        o.file = f;
        o.round = round;
        o.path = path;
        return h;
    }
    // The search accepted the path but fopen refused it, so its error replaces whatever the search
    // left in the text.
    if (!path.empty()) why = input::excerpt(path, 200) + " cannot be read: " + std::strerror(errno);
    if (round && !why.empty()) {
        say("gloobix: round " + why + "; the built-in field is played");
    } else if (round) {
        const std::vector<std::string> paths = places_for(name);
        std::vector<std::string> where = {"the current directory"};
        where.insert(where.end(), paths.begin() + 1, paths.end());
        say("gloobix: round " + input::excerpt(name, 100) + " not found in " + list_of(where) +
            "; the built-in field is played");
    } else {
        font_missing_ = true;
        // Left empty when nothing stood under the name, which is how missing_font_note() tells
        // "not found" from "cannot be used".
        font_unreadable_ = why;
    }
    return -1;
}

std::size_t DirectoryFileStore::read(int handle, std::uint8_t* buf, std::size_t n) {
    auto it = open_.find(handle);
    if (it == open_.end()) return 0;
    Open& o = it->second;
    const std::size_t got = std::fread(buf, 1, n, o.file);
    if (o.round) {
        // Only the first bytes of a round are kept, however the reads are split: with 10 places
        // left and 64 bytes read, 10 are copied, and later reads add none.
        const std::size_t keep = std::min(got, o.head.size() - o.head_n);
        std::copy_n(buf, keep, o.head.begin() + static_cast<std::ptrdiff_t>(o.head_n));
        o.head_n += keep;
    }
    return got;
}

// Works on the bytes actually served, so a round closed early is judged on what was read until
// then.
void DirectoryFileStore::judge_round(const Open& o) {
    if (std::string line = refused_round_note(o.path, o.head.data(), o.head_n); !line.empty()) say(line);
}

// An unknown or already closed handle is ignored. The judging needs the entry's path and kept
// bytes, so it comes before the erase.
void DirectoryFileStore::close(int handle) {
    auto it = open_.find(handle);
    if (it == open_.end()) return;
    if (it->second.round) judge_round(it->second);
    std::fclose(it->second.file);
    open_.erase(it);
}

std::string DirectoryFileStore::missing_font_note() const {
    if (!font_missing_) return "";
    if (!font_unreadable_.empty()) return "gloobix: " + font_unreadable_;
    std::vector<std::string> where = {"the current directory"};
    for (const std::string& folder : places_.font_folders) where.push_back(folder);
    return std::string("gloobix: ") + kFontName + " not found in " + list_of(where);
}

}  // namespace host
