/*
 * Lets a gesture script pick levels and read outcomes through the running shell. Both choosers end
 * in a child index of the shell's level container, passed to the same click handler the level
 * buttons use. The counters come from static members, so reading them needs no shell instance.
 */
#include "game/shell/script_host.h"

#include "engine/core/runtime.h"
#include "game/framework/level.h"
#include "game/framework/utilities.h"
#include "game/shell/level_catalogue.h"
#include "game/shell/main_ui.h"

namespace {

class GameScriptHost : public eng::ScriptHost {
public:
    GameScriptHost() = default;

    bool chooseLevel(int number) override {
        eng::Node* container = levels();
        int idx = number - 1;
        // Numbers start at 1: with 30 levels, 1 gives index 0, 30 gives 29, and 0 or 31 is refused
        // before any click.
        if (!container || idx < 0 || idx >= container->childCount()) return false;
        Mn_Main_UI::instance->HandleClickChoseLevel(idx);
        return true;
    }

    bool chooseLevelByClass(const std::string& levelClass) override {
        eng::Node* container = levels();
        if (!container) return false;
        // A catalogue, when present, decides alone: a class it lacks fails here without the scan
        // below.
        if (LevelCatalogue* catalogue = Mn_Main_UI::instance->Catalogue()) {
            const int i = catalogue->IndexOfClass(levelClass);
            if (i < 0) return false;
            Mn_Main_UI::instance->HandleClickChoseLevel(i);
            return true;
        }
        for (int i = 0; i < container->childCount(); ++i) {
            Level* level = container->child(i)->get<Level>();
            if (level && level->typeName() == levelClass) {
                Mn_Main_UI::instance->HandleClickChoseLevel(i);
                return true;
            }
        }
        return false;
    }

    eng::Node* activeLevel() override {
        eng::Node* container = levels();
        if (!container) return nullptr;
        // A level switched on inside a hidden container does not count.
        for (eng::Node* level : container->children())
            if (level->activeInHierarchy()) return level;
        return nullptr;
    }

    int handOvers() const override { return Mn_Main_UI::handOverCount; }
    int failTicks() const override { return Mn_Tick_Sign::failTicksShown; }
    int winTicks() const override { return Mn_Tick_Sign::winTicksShown; }

private:
    // A non-null result also proves the shell instance exists, so the choosers use it unchecked.
    static eng::Node* levels() {
        return Mn_Main_UI::instance ? Mn_Main_UI::instance->levelToPlay : nullptr;
    }
};

}  // namespace

std::unique_ptr<eng::ScriptHost> MakeGameScriptHost(eng::Runtime&) { return std::make_unique<GameScriptHost>(); }
