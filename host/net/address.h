#pragma once
// A relay's address as people write it: "HOST:PORT", "[::1]:7000".
#include <string>

namespace host::net {

// Splits "HOST:PORT" ("[::1]:7000" for an IPv6 address); false when
// malformed.
bool split_address(const std::string& text, std::string& host, int& port);

// "HOST:PORT", the host in brackets when it is an IPv6 address.
std::string address_text(const std::string& host, int port);

}  // namespace host::net
