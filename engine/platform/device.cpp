/*
 * Answers the game's requests to open links and check connectivity: the headless device records
 * them and the desktop one passes links to SDL, while both share one connectivity test.
 */
#include "engine/platform/device.h"

#include <SDL.h>
#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#else
#include <ifaddrs.h>
#include <net/if.h>
#endif

namespace eng {

void HeadlessDevice::vibrate() { ++vibrations; }

bool HeadlessDevice::openUrl(const std::string& url) {
    openedUrls.push_back(url);
    return true;
}

bool HeadlessDevice::internetReachable() const { return !offline && anyNetworkInterfaceUp(); }

// SDL_OpenURL returns 0 on success.
bool DesktopDevice::openUrl(const std::string& url) { return SDL_OpenURL(url.c_str()) == 0; }

bool DesktopDevice::internetReachable() const { return !offline && anyNetworkInterfaceUp(); }

#if defined(__EMSCRIPTEN__)
// A page sees no interfaces; the browser says whether it is online.
bool anyNetworkInterfaceUp() { return EM_ASM_INT({ return navigator.onLine ? 1 : 0; }) != 0; }
#else
// Needs an IPv4 or IPv6 address on an interface that is up and not loopback. If the list cannot be
// read, the answer is no.
bool anyNetworkInterfaceUp() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool up = false;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        // Interfaces without an address are listed with a null ifa_addr.
        if (!a->ifa_addr || !(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK)) continue;
        int fam = a->ifa_addr->sa_family;
        if (fam == AF_INET || fam == AF_INET6) { up = true; break; }
    }
    freeifaddrs(list);
    return up;
}
#endif

}  // namespace eng
