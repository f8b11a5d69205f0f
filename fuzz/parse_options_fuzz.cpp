// The game's switches: any command line leaves every setting in its range.
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_args.h"
#include "src/app/options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // These globals outlive one input, so they are reset first; otherwise a failure could depend
    // on the inputs run before it.
    gloobix::player_count = 2;
    gloobix::drops_per_player = 3;
    gloobix::round_name[0] = '\0';
    fuzzing::Args args(data, size);
    gloobix::parse_options(args.argc(), args.argv());
    if (gloobix::player_count < 2 || gloobix::player_count > 4) std::abort();
    if (gloobix::drops_per_player < 1 || gloobix::drops_per_player > 16) std::abort();
    // memchr stays inside the buffer, where strlen would run past a missing NUL.
    if (std::memchr(gloobix::round_name, '\0', gloobix::kRoundNameSize) == nullptr) std::abort();
    return 0;
}
