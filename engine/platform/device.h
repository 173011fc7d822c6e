#pragma once
#include <string>
#include <vector>

namespace eng {

// Phone services the game uses, behind an interface a platform port implements.
class Device {
public:
    virtual ~Device() = default;
    virtual void vibrate() = 0;
    // Opens a link with the system's handler (never through a shell).
    virtual bool openUrl(const std::string& url) = 0;
    // Whether the network can be reached; sends no request.
    virtual bool internetReachable() const = 0;
};

// The stand-in for headless runs and tests: records what it was asked and opens nothing.
class HeadlessDevice : public Device {
public:
    explicit HeadlessDevice(bool offline = false) : offline(offline) {}
    void vibrate() override;
    bool openUrl(const std::string& url) override;  // recorded, always succeeds
    bool internetReachable() const override;       // false when offline, else the interfaces say

    bool offline;   // --offline
    int vibrations = 0;
    std::vector<std::string> openedUrls;
};

// The desktop behind the real window: links open in the system's handler; it has nothing to vibrate.
class DesktopDevice : public Device {
public:
    explicit DesktopDevice(bool offline = false) : offline(offline) {}
    void vibrate() override {}
    bool openUrl(const std::string& url) override;
    bool internetReachable() const override;

    bool offline;   // --offline
};

// True when some interface other than loopback is up and has an address.
bool anyNetworkInterfaceUp();

}  // namespace eng
