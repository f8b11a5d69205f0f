#include "host/frontend.h"

namespace host {

namespace {

class HeadlessFrontend : public Frontend {
public:
    std::string open(const HostOptions&) override { return ""; }
    void attach(pc98::Machine&) override {}
    void close() override {}
};

}  // namespace

std::unique_ptr<Frontend> make_headless_frontend() { return std::make_unique<HeadlessFrontend>(); }

}  // namespace host
