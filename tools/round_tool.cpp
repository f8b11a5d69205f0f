// gloobix-round: turns text maps into round files and back.
#include <iostream>
#include <string>
#include <vector>

#include "files/atomic_file.h"
#include "tools/round_command.h"

int main(int argc, char** argv) {
    files::report_file_size_limit_as_error();
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        return round_command::run(args, std::cout, std::cerr);
    } catch (...) {
        return round_command::kRejected;
    }
}
