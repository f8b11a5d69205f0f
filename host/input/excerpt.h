#pragma once
// Outside text quoted in an error line: a mistaken argument or script line
// may be megabytes long or hold control bytes, and an error stays one short
// line that a terminal shows as it is.
#include <cstddef>
#include <string>
#include <string_view>

namespace host::input {

// `text` as it is when it is short printable ASCII; otherwise bytes outside
// 0x20-0x7E (and the backslash) written as \xNN, cut after `max` shown
// characters with "..." at the end.
std::string excerpt(std::string_view text, std::size_t max = 40);

}  // namespace host::input
