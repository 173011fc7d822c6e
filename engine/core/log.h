#pragma once
#include <string>
#include <vector>

namespace eng {

// The engine log. Lines are kept so tests and scripted runs can read them back.
class Log {
public:
    enum class Level { Info, Error };
    struct Line { Level level; std::string text; };

    void info(const std::string& text);
    void error(const std::string& text);
    const std::vector<Line>& lines() const { return lines_; }
    bool contains(const std::string& text) const;
    void setEcho(bool echo) { echo_ = echo; }

private:
    std::vector<Line> lines_;
    bool echo_ = true;
};

}  // namespace eng
