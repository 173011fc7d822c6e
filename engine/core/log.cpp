/*
 * Keeps info and error lines in call order, echoing them to stderr when echo_ is set. The search
 * matches substrings, case-sensitively, in lines of either level.
 */
#include "engine/core/log.h"

#include <cstdio>

namespace eng {

void Log::info(const std::string& text) {
    lines_.push_back({Level::Info, text});
    if (echo_) std::fprintf(stderr, "[info] %s\n", text.c_str());
}

void Log::error(const std::string& text) {
    lines_.push_back({Level::Error, text});
    if (echo_) std::fprintf(stderr, "[error] %s\n", text.c_str());
}

bool Log::contains(const std::string& text) const {
    for (const auto& l : lines_)
        if (l.text.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace eng
