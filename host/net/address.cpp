/*
 * Splits and joins host and port, using brackets to tell an IPv6 address's colons from the port's.
 */
#include "host/net/address.h"

#include "host/input/decimal.h"

namespace host::net {

// "[::1]:7000" gives "::1" and 7000. Without brackets a second colon is refused as ambiguous. On
// false, host may already be overwritten; port is set on success alone.
bool split_address(const std::string& text, std::string& host, int& port) {
    std::size_t colon;
    if (!text.empty() && text[0] == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') return false;
        host = text.substr(1, close - 1);
        colon = close + 1;
    } else {
        colon = text.rfind(':');
        if (colon == std::string::npos) return false;
        host = text.substr(0, colon);
        if (host.find(':') != std::string::npos) return false;
    }
    auto p = input::parse_decimal(text.substr(colon + 1), 65535);
    if (host.empty() || !p) return false;
    port = static_cast<int>(*p);
    return true;
}

std::string address_text(const std::string& host, int port) {
    return (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

}  // namespace host::net
