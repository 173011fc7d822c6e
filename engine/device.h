#pragma once
#include <string>
#include <vector>

namespace eng {

// Phone services the game uses, behind an interface a platform port implements.
class Device {
public:
    virtual ~Device() = default;
    virtual void vibrate();
    // Opens a link with the system's handler (never through a shell).
    virtual bool openUrl(const std::string& url);
    // Whether any network interface reports reachability; sends no request.
    virtual bool internetReachable() const;

    bool offline = false;   // --offline
    bool headless = true;   // headless runs record links instead of opening them
    int vibrations = 0;
    std::vector<std::string> openedUrls;
};

// True when some interface other than loopback is up and has an address.
bool anyNetworkInterfaceUp();

}  // namespace eng
