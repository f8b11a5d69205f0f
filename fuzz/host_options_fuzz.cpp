// The host options: any command line gives options or an error naming the option.
#include <cstdlib>

#include "fuzz/fuzz_args.h"
#include "host/run/options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::Args args(data, size);
    const host::ParseResult r = host::parse_host_options(args.argc(), args.argv());
    if (!r.error.empty() && r.error.rfind("gloobix: --", 0) != 0) std::abort();
    if (r.options.scale < 0 || r.options.scale > 16) std::abort();
    return 0;
}
