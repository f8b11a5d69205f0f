#pragma once
// The names F12 screenshots take: gloobix-001.png, gloobix-002.png, ... in a
// folder, each claimed by creating it exclusively, so two games in one
// folder never take the same name and a link standing under a name (even a
// dangling one) is passed over, never followed.
#include <string>

namespace host::media {

struct ClaimedName {
    std::string name;   // the claimed file's path (an empty file now), or empty
    std::string error;  // why none could be claimed
};

ClaimedName claim_screenshot_name(const std::string& folder = ".");

}  // namespace host::media
