#pragma once

namespace eng {
class Runtime;
class ScriptHost;
class Window;
}  // namespace eng

// Web build only: lets the page's hooks (app/web_page.cpp) read this game. All three must
// live as long as the page.
void ExposeToPage(eng::Runtime& rt, eng::ScriptHost* host, eng::Window& window);
