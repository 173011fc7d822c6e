#pragma once
// The levels of the play order. At start each is known only from a light description read
// from its scene file (its root's name, its level class, its text row); its nodes and art are
// built the first time the shell shows it, and the art of the level the player will likely
// open next is drawn in the background beforehand. Start-up therefore costs a file read per
// level, not a level's build.
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <condition_variable>
#include <deque>
#include <vector>

#include "engine/scenefile/resources.h"

namespace eng { class Node; class Scene; }

class LevelCatalogue {
public:
    struct Entry {
        std::string path;       // resource path in the play order ("levels/level1")
        std::string file;       // the scene file it resolved to
        std::string rootName;   // the name of its root node
        std::string className;  // its level script's class
        int levelIndex = 0;     // its row of the question text
        int line = 0;           // its line in the play order (from 1)
    };

    // Reads the description of one level; throws eng::SceneError on a file that has no root
    // node carrying a level script.
    static Entry Describe(const std::string& path, const std::string& file, int line);

    LevelCatalogue(eng::Scene& scene, const eng::Resources& resources);
    ~LevelCatalogue();  // waits for art still being drawn

    // Adds the level's placeholder node (inactive, its root's name) under `container`; the
    // node builds itself from the scene file when first activated or Build() is called.
    eng::Node* Add(Entry entry, eng::Node* container);

    const std::vector<Entry>& Entries() const { return entries_; }
    // The position in the play order of the first level of this class; -1 if none.
    int IndexOfClass(const std::string& className) const;
    // Builds level `idx` now (nothing if it is built or out of range). A scene file that
    // fails to build leaves the node empty and logs the error.
    void Build(int idx);
    // Draws level `idx`'s art on a background thread, so that building it later finds its
    // art drawn. Harmless for a level that is built or being prepared.
    void Prepare(int idx);
    // Its nodes no longer build themselves (a catalogue given up before the shell took it).
    void Disown();
    // Waits until every Prepare asked for so far is done (tests, measurements).
    void WaitForPrepared();

private:
    void BuildInto(int idx, eng::Node& node);
    void Worker();

    eng::Scene& scene_;
    eng::Resources resources_;  // a copy of the content roots: the drawing thread may outlive the runtime's
    std::vector<Entry> entries_;
    std::vector<eng::Node*> nodes_;

    // Background drawing: one thread, a queue of level positions.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<int> queue_;
    std::vector<bool> asked_;
    int running_ = -1;  // the position being drawn, -1 when none
    bool stop_ = false;
    std::thread thread_;
};
