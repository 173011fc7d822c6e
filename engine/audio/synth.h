#pragma once
#include <string>

#include "engine/audio/audio.h"

namespace eng {

// The sounds the game ships, made by code at start-up (44100 Hz stereo, deterministic):
//   "BGMusic"  - a calm 12 s tune that loops without a seam,
//   "HandClap" - about 1.2 s of a few people clapping.
// Any other name gives an empty clip carrying that name.
AudioClip synthesizeClip(const std::string& name);

}  // namespace eng
