#include "src/app/hooks.h"

#include "src/platform/dos.h"

namespace gloobix {

namespace {

struct HookRecord {
    std::uint8_t vector;
    platform::FarPtr saved;
    std::uint8_t installed;
};

HookRecord copy_hook{0x05, {}, 0};
HookRecord stop_hook{0x06, {}, 0};
HookRecord ctrl_c_hook{0x23, {}, 0};

std::int16_t hook(HookRecord& h, std::uint8_t install) {
    if (install == 1 && h.installed == 0) {
        h.installed = 1;
        h.saved = platform::dos_get_vector(h.vector);
        platform::dos_set_vector(h.vector, platform::far_address(null_isr));
        return 1;
    }
    if (install == 0 && h.installed == 1) {
        h.installed = 0;
        platform::dos_set_vector(h.vector, h.saved);
        return 1;
    }
    return 0;
}

}  // namespace

// An interrupt return is all it takes: COPY and STOP then do nothing, and
// DOS takes a returning Ctrl-C handler as "go on".
void null_isr() {}

void clear_hook_flags() {
    copy_hook.installed = 0;
    stop_hook.installed = 0;
    ctrl_c_hook.installed = 0;
}

std::int16_t hook_copy_key(std::uint8_t install) { return hook(copy_hook, install); }
std::int16_t hook_stop_key(std::uint8_t install) { return hook(stop_hook, install); }
std::int16_t hook_ctrl_c(std::uint8_t install) { return hook(ctrl_c_hook, install); }

void unhook_all() {
    hook_copy_key(0);
    hook_stop_key(0);
    hook_ctrl_c(0);
}

}  // namespace gloobix
