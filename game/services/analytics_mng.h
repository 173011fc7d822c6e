#pragma once
#include <string>

#include "engine/node.h"
#include "engine/reflect.h"

class AnalyticsMng : public eng::Behaviour {
public:
    ENG_TYPE_NAME(AnalyticsMng)
    // Records an event named `lvl`, without parameters.
    static void TrackEvent(const std::string& lvl);
};

struct CheckInternet {
    static bool IsConnectionNetwork();
};
