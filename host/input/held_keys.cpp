/*
 * Counts the host keys holding each machine key, so that only the first press and the last release
 * are reported. count_[c] must equal the number of entries in down_ that hold c, so both change
 * together.
 */
#include "host/input/held_keys.h"

namespace host::input {

std::optional<std::uint8_t> HeldKeys::press(HostKey host, std::uint8_t code) {
    // A code past the table is not entered in down_, so its later release reports nothing either.
    if (code >= count_.size() || down_.count(host)) return std::nullopt;  // typematic repeats are the machine's
    down_.emplace(host, code);
    return count_[code]++ == 0 ? std::optional<std::uint8_t>(code) : std::nullopt;
}

std::optional<std::uint8_t> HeldKeys::release(HostKey host) {
    const auto it = down_.find(host);
    if (it == down_.end()) return std::nullopt;
    const std::uint8_t code = it->second;
    down_.erase(it);
    // With two host keys on one code, the first release leaves 1 and reports nothing; the second
    // reaches 0.
    return --count_[code] == 0 ? std::optional<std::uint8_t>(code) : std::nullopt;
}

std::vector<std::uint8_t> HeldKeys::release_all() {
    std::vector<std::uint8_t> released;
    down_.clear();
    for (std::size_t c = 0; c < count_.size(); ++c) {
        if (count_[c] > 0) released.push_back(static_cast<std::uint8_t>(c));
        count_[c] = 0;
    }
    return released;
}

}  // namespace host::input
