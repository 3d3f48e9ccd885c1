// The stick's dead zone and a held direction's repeat, and the names the
// replay scripts use for the buttons.
#include "platform/Pad.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using plat::PadRepeat;

struct StickCase {
    int x, y, direction;
};

TEST(PadStick, DeadZoneAndTheAxisThatLeansFurther) {
    const int dz = plat::PAD_DEAD_ZONE;
    const StickCase cases[] = {
        {0, 0, plat::PAD_NONE},
        {dz - 1, 0, plat::PAD_NONE},          // just inside
        {-(dz - 1), dz - 1, plat::PAD_NONE},  // inside on both axes: no diagonal sneaks out
        {dz, 0, plat::PAD_RIGHT},             // at the edge
        {-dz, 0, plat::PAD_LEFT},
        {0, -dz, plat::PAD_UP},               // SDL's y grows downward
        {0, dz, plat::PAD_DOWN},
        {32767, 0, plat::PAD_RIGHT},
        {-32768, 0, plat::PAD_LEFT},
        {0, -32768, plat::PAD_UP},
        {20000, -12000, plat::PAD_RIGHT},     // leaning right more than up
        {-9000, 25000, plat::PAD_DOWN},
        {dz + 10, -(dz + 20), plat::PAD_UP},
        {dz - 1, -(dz + 1), plat::PAD_UP},    // only one axis past the zone
    };
    for (const StickCase& c : cases)
        EXPECT_EQ(plat::padStickDirection(c.x, c.y), c.direction) << "stick at " << c.x << "," << c.y;
    // A wider zone swallows a push the default one lets through.
    EXPECT_EQ(plat::padStickDirection(12000, 0, 16000), plat::PAD_NONE);
    EXPECT_EQ(plat::padStickDirection(12000, 0), plat::PAD_RIGHT);
}

// One stick reading held from a time on: what is delivered at each look.
struct HoldCase {
    const char* what;
    int x, y;
    int press;                 // delivered when the reading comes
    std::vector<int> looks;    // ms after it: repeats due at each look
    std::vector<int> repeats;
};

TEST(PadRepeat, HeldLikeAKeyPastTheDeadZoneOnly) {
    const int D = PadRepeat::REPEAT_DELAY, P = PadRepeat::REPEAT_PERIOD;
    const HoldCase cases[] = {
        {"inside the dead zone: nothing at all", plat::PAD_DEAD_ZONE - 100, 0, plat::PAD_NONE,
         {D, D + 5 * P}, {0, 0}},
        {"past it: the press, then one repeat a period after the delay", plat::PAD_DEAD_ZONE + 100, 0,
         plat::PAD_RIGHT, {1, D - 1, D, D + P - 1, D + P, D + 2 * P, D + 5 * P}, {0, 0, 1, 0, 1, 1, 3}},
        {"a look that comes late counts each period missed", 0, -30000, plat::PAD_UP, {D + 3 * P}, {4}},
    };
    for (const HoldCase& c : cases) {
        PadRepeat r;
        const uint64_t t0 = 10000;
        EXPECT_EQ(r.hold(plat::padStickDirection(c.x, c.y), t0), c.press) << c.what;
        ASSERT_EQ(c.looks.size(), c.repeats.size());
        for (size_t i = 0; i < c.looks.size(); i++)
            EXPECT_EQ(r.due(t0 + uint64_t(c.looks[i])), c.repeats[i]) << c.what << ", look at +" << c.looks[i];
    }
}

TEST(PadRepeat, ChangingOrLettingGoRestartsOrStops) {
    const int D = PadRepeat::REPEAT_DELAY, P = PadRepeat::REPEAT_PERIOD;
    PadRepeat r;
    EXPECT_EQ(r.nextDue(), UINT64_MAX) << "nothing held, nothing due";
    EXPECT_EQ(r.hold(plat::PAD_LEFT, 0), plat::PAD_LEFT);
    EXPECT_EQ(r.nextDue(), uint64_t(D));
    // The same direction read again (the stick moving within it) is no press
    // and keeps the clock.
    EXPECT_EQ(r.hold(plat::PAD_LEFT, 200), plat::PAD_NONE);
    EXPECT_EQ(r.due(D), 1);
    // A new direction presses at once and waits the delay again.
    EXPECT_EQ(r.hold(plat::PAD_DOWN, D + 10), plat::PAD_DOWN);
    EXPECT_EQ(r.due(D + 10 + D - 1), 0);
    EXPECT_EQ(r.due(D + 10 + D + P), 2);
    EXPECT_EQ(r.held(), plat::PAD_DOWN);
    // Let go: nothing repeats however long we wait.
    EXPECT_EQ(r.hold(plat::PAD_NONE, 5000), plat::PAD_NONE);
    EXPECT_EQ(r.due(100000), 0);
    EXPECT_EQ(r.nextDue(), UINT64_MAX);
}

TEST(PadNames, EveryButtonByItsScriptName) {
    const char* names[] = {"a", "b", "start", "back", "y", "up", "down", "left", "right", "lshoulder", "rshoulder"};
    std::vector<int> seen;
    for (const char* n : names) {
        int b = plat::padButtonFromName(n);
        EXPECT_NE(b, plat::PAD_NONE) << n;
        EXPECT_STREQ(plat::padButtonName(b), n);
        for (int s : seen) EXPECT_NE(s, b) << n;
        seen.push_back(b);
    }
    for (const char* bad : {"", "x", "A", "select", "lshoulderx"})
        EXPECT_EQ(plat::padButtonFromName(bad), plat::PAD_NONE) << bad;
    EXPECT_EQ(plat::padButtonFromName(nullptr), plat::PAD_NONE);
    EXPECT_EQ(plat::padButtonName(plat::PAD_NONE), nullptr);
    EXPECT_EQ(plat::padButtonName(plat::PAD_BUTTON_COUNT), nullptr);
}

}  // namespace
