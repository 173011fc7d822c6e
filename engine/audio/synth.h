#pragma once
#include <future>
#include <string>

#include "engine/audio/audio.h"

namespace eng {

// The sounds the game ships, made by code (44100 Hz stereo, deterministic):
//   "BGMusic"  - a calm 12 s tune that loops without a seam,
//   "HandClap" - about 1.2 s of a few people clapping.
// Any other name gives an empty clip carrying that name.
AudioClip synthesizeClip(const std::string& name);
// The same, made on a thread of its own; the process may end before it is done (nothing
// waits for it at exit).
std::shared_future<AudioClip> synthesizeClipAsync(const std::string& name);

}  // namespace eng
