#pragma once
#include <memory>

#include "engine/scenefile/script.h"

namespace eng { class Runtime; }

// The gesture-script host of the game: levels are chosen through the shell and the
// outcomes are read from the shell's hand-overs and the tick signs.
std::unique_ptr<eng::ScriptHost> MakeGameScriptHost(eng::Runtime& rt);
