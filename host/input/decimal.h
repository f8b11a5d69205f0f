#pragma once
// Decimal numbers as the host's options and key scripts write them.
#include <cstdint>
#include <optional>
#include <string>

namespace host::input {

// Decimal digits only, within [0, max].
std::optional<std::uint64_t> parse_decimal(const std::string& s, std::uint64_t max);

}  // namespace host::input
