#pragma once
// COPY, STOP and Ctrl-C are made harmless for the run by pointing their
// vectors at a handler that does nothing, and given back on the way out.
#include <cstdint>

namespace gloobix {

void clear_hook_flags();
std::int16_t hook_copy_key(std::uint8_t install);  // vector 05h
std::int16_t hook_stop_key(std::uint8_t install);  // vector 06h
std::int16_t hook_ctrl_c(std::uint8_t install);    // vector 23h
void unhook_all();
void null_isr();

}  // namespace gloobix
