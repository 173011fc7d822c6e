/*
 * Describes each level from its file, gives it an inactive placeholder node, and fills that node
 * from the scene file when it is first needed. Add puts entry, node and request flag at the same
 * position in three vectors, and that position is the index Build, Prepare and the queue work
 * with. BuildInto runs on the thread that asks for the level, while Worker draws art ahead on one
 * background thread. They share the queue and running_ under mutex_, and BuildInto waits when its
 * own level is being drawn.
 */
#include "game/shell/level_catalogue.h"

#include <exception>

#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/scenefile/loader.h"
#include "engine/scenefile/resources.h"
#include "game/framework/level.h"

LevelCatalogue::Entry LevelCatalogue::Describe(const std::string& path, const std::string& file, int line) {
    const nlohmann::json doc = eng::parseJsonFile(file);
    Entry e{path, file, "", "", 0, line};
    if (!doc.is_object() || !doc.contains("root") || !doc["root"].is_object())
        throw eng::SceneError(file + ": a scene file needs a \"root\" node");
    const nlohmann::json& root = doc["root"];
    // The name and behaviours are read straight from this file and includes are not followed, so
    // an included root would leave nothing to describe.
    if (root.contains("include")) throw eng::SceneError(file + ":/root: a level's root cannot be an include");
    if (!root.contains("name") || !root["name"].is_string())
        throw eng::SceneError(file + ":/root/name: every node needs a name");
    e.rootName = root["name"].get<std::string>();
    if (root.contains("behaviours") && root["behaviours"].is_array()) {
        for (const nlohmann::json& b : root["behaviours"]) {
            if (!b.is_object() || !b.contains("type") || !b["type"].is_string()) continue;
            const std::string type = b["type"].get<std::string>();
            // A throwaway instance tells a level script from other behaviours and gives
            // the class's own default row.
            std::unique_ptr<eng::Component> probe = eng::createComponent(type);
            // A null probe also casts to null, so it is skipped like any behaviour that is not a
            // level. The first level script in the list wins.
            const Level* level = dynamic_cast<const Level*>(probe.get());
            if (!level) continue;
            e.className = type;
            e.levelIndex = level->Level_Index;
            if (b.contains("Level_Index")) {
                if (!b["Level_Index"].is_number_integer())
                    throw eng::SceneError(file + ":/root/behaviours: Level_Index must be a whole number");
                e.levelIndex = b["Level_Index"].get<int>();
            }
            return e;
        }
    }
    throw eng::SceneError(file + ": the root node carries no level script");
}

LevelCatalogue::LevelCatalogue(eng::Scene& scene, const eng::Resources& resources)
    : scene_(scene) {
    resources_.roots = resources.roots;
}

LevelCatalogue::~LevelCatalogue() {
    {
        // Setting stop_ under the lock keeps Worker from missing it between testing its condition
        // and going to sleep. Queued work is dropped, but a drawing under way is finished before
        // join returns.
        std::lock_guard lock(mutex_);
        stop_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

eng::Node* LevelCatalogue::Add(Entry entry, eng::Node* container) {
    eng::Node* node = scene_.createNode(entry.rootName, container);
    node->setActiveQuiet(false);
    int idx = 0;
    {
        std::lock_guard lock(mutex_);  // the drawing thread reads entries_
        idx = static_cast<int>(entries_.size());
        entries_.push_back(std::move(entry));
        nodes_.push_back(node);
        asked_.push_back(false);
    }
    // The builder keeps a position rather than a pointer to the entry, because entries_ may move
    // its elements as more levels are added. It also keeps this catalogue's address, so call
    // Disown if the nodes will outlive it.
    node->setBuilder([this, idx](eng::Node& n) { BuildInto(idx, n); });
    return node;
}

int LevelCatalogue::IndexOfClass(const std::string& className) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].className == className) return static_cast<int>(i);
    return -1;
}

void LevelCatalogue::Build(int idx) {
    if (idx >= 0 && idx < static_cast<int>(nodes_.size())) nodes_[idx]->ensureBuilt();
}

void LevelCatalogue::BuildInto(int idx, eng::Node& node) {
    {
        // Drawing this level's art now on both threads would only do it twice.
        std::unique_lock lock(mutex_);
        // With 3 running and 4 and 5 queued, building 4 leaves only 5 in the queue and goes on at
        // once, while building 3 blocks until Worker sets running_ back to -1.
        std::erase(queue_, idx);
        idle_.wait(lock, [&] { return running_ != idx; });
    }
    const Entry& e = entries_[idx];
    try {
        eng::loadSceneJsonInto(scene_, eng::parseJsonFile(e.file), e.file, &node);
        if (!node.get<Level>())
            scene_.log.error(e.file + ": the root node carries no level script");
    } catch (const std::exception& err) {
        // The description read at start was sound, so the file changed or breaks further in.
        scene_.log.error(std::string("level ") + e.path + " could not be built: " + err.what());
    }
}

void LevelCatalogue::Prepare(int idx) {
    if (idx < 0 || idx >= static_cast<int>(nodes_.size()) || nodes_[idx]->built()) return;
#if defined(__EMSCRIPTEN__)
    return;  // no threads on the web: the art is drawn when the level is built
#endif
    {
        std::lock_guard lock(mutex_);
        // The flag is never cleared, so a level is queued at most once, even if its drawing
        // failed.
        if (asked_[idx]) return;
        asked_[idx] = true;
        queue_.push_back(idx);
        if (!thread_.joinable()) thread_ = std::thread([this] { Worker(); });
    }
    wake_.notify_one();
}

void LevelCatalogue::Disown() {
    for (eng::Node* n : nodes_) n->setBuilder(nullptr);
}

void LevelCatalogue::WaitForPrepared() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return queue_.empty() && running_ < 0; });
}

void LevelCatalogue::Worker() {
    for (;;) {
        std::string file;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
            if (stop_) return;
            // Taking the position and marking it as running happen under one lock, so a waiting
            // thread never sees a job that is neither queued nor running. The file name is copied
            // because Add may move entries_ during the drawing.
            running_ = queue_.front();
            queue_.pop_front();
            file = entries_[running_].file;
        }
        try {
            eng::prepareSceneArt(eng::parseJsonFile(file), file, &resources_);
        } catch (const std::exception&) {
            // The build on the main thread meets the same fault and reports it there.
        }
        {
            std::lock_guard lock(mutex_);
            // Reached after a failed drawing too; otherwise BuildInto and WaitForPrepared would
            // wait forever.
            running_ = -1;
        }
        idle_.notify_all();
    }
}
