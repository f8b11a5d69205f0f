#include "host/process/round_list.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace host {

std::vector<std::string> round_names(const FilePlaces& places) {
    // A folder of thousands is not a rounds folder: the list stays short.
    constexpr std::size_t kMostRounds = 200;
    std::vector<std::string> names;
    for (const std::string& folder : places.round_folders) {
        std::error_code ec;
        std::filesystem::directory_iterator it(folder, ec);
        for (std::size_t seen = 0; !ec && it != std::filesystem::directory_iterator() && seen < 10 * kMostRounds;
             it.increment(ec), ++seen) {
            const std::filesystem::path& p = it->path();
            std::error_code kind;
            if (p.extension() != ".dat" || !std::filesystem::is_regular_file(p, kind)) continue;
            const std::string name = p.stem().string();
            // What the game takes as a bare name: no blank, no dot, short.
            if (name.empty() || name.size() > 60 || name.find_first_of(" ./\\") != std::string::npos) continue;
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    if (names.size() > kMostRounds) names.resize(kMostRounds);
    return names;
}

}  // namespace host
