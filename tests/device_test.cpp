// Device services, random numbers and the singleton slots.
#include <gtest/gtest.h>

#include "engine/device.h"
#include "engine/node.h"
#include "engine/random.h"
#include "engine/scene.h"

using namespace eng;

TEST(Device, OfflineForcesUnreachableAndLinksAreRecordedHeadless) {
    Device d;
    d.offline = true;
    EXPECT_FALSE(d.internetReachable());
    d.offline = false;
    EXPECT_EQ(d.internetReachable(), anyNetworkInterfaceUp());
    // A link with shell metacharacters is only a string to open, never a command.
    EXPECT_TRUE(d.openUrl("market://details?id=x;rm -rf ~/"));
    ASSERT_EQ(d.openedUrls.size(), 1u);
    d.vibrate();
    d.vibrate();
    EXPECT_EQ(d.vibrations, 2);
}

TEST(Random, ClosedRangeAndSeeded) {
    Random a(7), b(7);
    float lo = 100, hi = 0;
    for (int i = 0; i < 20000; ++i) {
        float v = a.range(10, 100);
        EXPECT_EQ(v, b.range(10, 100));
        ASSERT_GE(v, 10);
        ASSERT_LE(v, 100);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_LT(lo, 10.1f);
    EXPECT_GT(hi, 99.9f);
    EXPECT_EQ(a.range(5, 5), 5);
}

namespace {
struct Solo : Behaviour {
    ENG_TYPE_NAME(Solo)
    static inline StaticRef<Solo> instance;
    void onCreate() override { if (!instance) instance = this; }
};
}  // namespace

TEST(StaticRef, FirstClaimWinsAndTheSlotEmptiesWithTheScene) {
    {
        Scene s;
        Node* a = s.createNode("a");
        Node* b = s.createNode("b");
        auto* first = a->add<Solo>();
        b->add<Solo>();
        s.awaken(a);
        s.awaken(b);
        EXPECT_EQ(Solo::instance.get(), first);
    }
    EXPECT_EQ(Solo::instance.get(), nullptr);
}
