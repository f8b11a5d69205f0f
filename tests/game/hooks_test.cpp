// COPY, STOP and Ctrl-C taken over for the run and given back.
#include "src/app/hooks.h"

#include <gtest/gtest.h>

#include "machine/machine.h"
#include "src/input/keys.h"
#include "tests/support/fresh_machine.h"

namespace {

pc98::Machine& m() { return pc98::machine(); }

class Hooks : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::fresh_machine();
        // The hooks remember whether they are installed outside the machine, so a fresh machine
        // alone is not enough: a flag left by an earlier test would make the first install return
        // 0.
        gloobix::clear_hook_flags();
        // Indexed by vector number; just these three places are filled, before a test installs
        // anything.
        for (int v : {0x05, 0x06, 0x23}) before[v] = m().vectors.get(static_cast<std::uint8_t>(v));
    }
    pc98::FarPtr before[256];
};

TEST_F(Hooks, InstallTwiceThenRemoveOnceRestoresTheFirstSavedVector) {
    using Hook = std::int16_t (*)(std::uint8_t);
    const std::pair<Hook, std::uint8_t> hooks[] = {
        {gloobix::hook_copy_key, 0x05}, {gloobix::hook_stop_key, 0x06}, {gloobix::hook_ctrl_c, 0x23}};
    for (auto [hook, vector] : hooks) {
        EXPECT_EQ(hook(1), 1);
        const pc98::FarPtr hooked = m().vectors.get(vector);
        EXPECT_NE(hooked, before[vector]);
        EXPECT_EQ(hooked, m().vectors.address_of(gloobix::null_isr));
        // The refused second install must not save the vector again. It would save null_isr as the
        // old handler, and the removal below would then put null_isr back.
        EXPECT_EQ(hook(1), 0);
        EXPECT_EQ(hook(7), 0);  // neither install nor remove
        EXPECT_EQ(hook(0), 1);
        EXPECT_EQ(m().vectors.get(vector), before[vector]);
        EXPECT_EQ(hook(0), 0);
    }
}

TEST_F(Hooks, UnhookAllWithNothingInstalledChangesNothing) {
    // A marker address unlike the saved one: if unhook_all wrote back a vector it had never taken
    // over, the marker would be lost.
    m().vectors.set(0x05, pc98::FarPtr{0x42, 0x4242});
    gloobix::unhook_all();
    EXPECT_EQ(m().vectors.get(0x05), (pc98::FarPtr{0x42, 0x4242}));
    EXPECT_EQ(m().vectors.get(0x06), before[0x06]);
    EXPECT_EQ(m().vectors.get(0x23), before[0x23]);
}

// With the hooks in, the keys change nothing; once given back, the system
// handles them again (a break ends the program).
TEST_F(Hooks, KeysAreHarmlessOnlyWhileHooked) {
    gloobix::hook_copy_key(1);
    gloobix::hook_stop_key(1);
    gloobix::hook_ctrl_c(1);
    m().key_down(pc98::key::copy);
    m().key_down(pc98::key::stop);
    // Ctrl is never released in this test, so the "c" here and the one after unhook_all both count
    // as Ctrl-C.
    m().key_down(pc98::key::ctrl);
    m().key_down(pc98::key_code_for_name("c").value());
    // The break takes effect in the console call, not at the key press, which is why the flush is
    // what gets checked here and again at the end.
    EXPECT_NO_THROW(gloobix::con_flush());
    EXPECT_EQ(m().hardcopies, 0);

    gloobix::unhook_all();
    m().key_down(pc98::key::copy);
    EXPECT_EQ(m().hardcopies, 1);
    m().key_down(pc98::key_code_for_name("c").value());
    EXPECT_THROW(gloobix::con_flush(), pc98::ProgramExit);
}

}  // namespace
