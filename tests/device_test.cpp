// Device services, random numbers and the singleton slots.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/platform/device.h"
#include "engine/core/node.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"

using namespace eng;

TEST(Device, OfflineForcesUnreachableAndLinksAreRecordedHeadless) {
    HeadlessDevice d;
    d.offline = true;
    EXPECT_FALSE(d.internetReachable());
    d.offline = false;
    // The expected value is probed from the host at run time, so the check holds on machines with
    // and without a network.
    EXPECT_EQ(d.internetReachable(), anyNetworkInterfaceUp());
    // A link with shell metacharacters is only a string to open, never a command.
    EXPECT_TRUE(d.openUrl("market://details?id=x;rm -rf ~/"));
    ASSERT_EQ(d.openedUrls.size(), 1u);
    d.vibrate();
    d.vibrate();
    EXPECT_EQ(d.vibrations, 2);
}

TEST(Device, DesktopOfflineForcesUnreachable) {
    DesktopDevice d(true);
    EXPECT_FALSE(d.internetReachable());
    d.offline = false;
    EXPECT_EQ(d.internetReachable(), anyNetworkInterfaceUp());
}

// mkdtemp rewrites the trailing XXXXXX in place, so the path needs its own writable string. If it
// fails, the unfilled template path is returned instead of an empty one.
static std::string freshDataDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "trickbox-device-XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    return made ? std::string(made) : tmpl;
}

TEST(Device, RuntimePicksTheDeviceForItsRunAndTheSceneUsesIt) {
    {
        Runtime rt({.headless = true, .dataDir = freshDataDir(), .offline = true, .echoLog = false});
        HeadlessDevice* d = rt.headlessDevice();
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->offline);
        EXPECT_EQ(rt.scene.device, d);
    }
    {
        Runtime rt({.headless = false, .dataDir = freshDataDir(), .offline = true, .echoLog = false});
        EXPECT_EQ(rt.headlessDevice(), nullptr);
        auto* d = dynamic_cast<DesktopDevice*>(rt.device.get());
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->offline);
        EXPECT_EQ(rt.scene.device, d);
    }
    {
        // A platform port brings its own.
        struct PortDevice : Device {
            int buzzes = 0;
            void vibrate() override { ++buzzes; }
            bool openUrl(const std::string&) override { return false; }
            bool internetReachable() const override { return true; }
        };
        auto own = std::make_unique<PortDevice>();
        // The raw pointer is taken before the move below, which leaves own empty. It stays valid
        // only while rt, the new owner, is alive.
        PortDevice* port = own.get();
        Runtime rt({.headless = true, .dataDir = freshDataDir(), .offline = true, .echoLog = false}, std::move(own));
        EXPECT_EQ(rt.headlessDevice(), nullptr);
        ASSERT_EQ(rt.scene.device, port);
        rt.scene.device->vibrate();
        EXPECT_EQ(port->buzzes, 1);
    }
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
    // Each end strip is about 0.1 wide in a range of 90, so 20000 draws should hit it about 22
    // times. The fixed seed makes the outcome the same on each run.
    EXPECT_LT(lo, 10.1f);
    EXPECT_GT(hi, 99.9f);
    EXPECT_EQ(a.range(5, 5), 5);
}

namespace {
struct Solo : Behaviour {
    ENG_TYPE_NAME(Solo)
    static inline StaticRef<Solo> instance;
    // Claims the slot only when it is empty, so a second Solo leaves the first in place.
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
        // a comes before b both in adding and in waking, so its Solo is the expected holder.
        s.awaken(a);
        s.awaken(b);
        EXPECT_EQ(Solo::instance.get(), first);
    }
    // The slot is static and outlives the scene. It must read null here, or it would point at a
    // destroyed behaviour.
    EXPECT_EQ(Solo::instance.get(), nullptr);
}
