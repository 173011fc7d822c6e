// The content as a whole, as the play order uses it: every level has its own question row,
// every level file and every level class is played, every wrong attempt checks something.
// Content mistakes of this kind pass every level's own scripts, so they are caught here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scenefile/loader.h"
#include "engine/core/reflect.h"
#include "engine/scenefile/resources.h"
#include "engine/core/scene.h"
#include "game/framework/level.h"
#include "game/shell/main_ui.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Given without its extension; resolve() is passed ".txt" where the file path is needed.
const char* kPlayOrder = "levels/order";

// One level of the play order as the game loads it.
struct LevelEntry {
    std::string path;  // as written in the play order, "levels/level9hard"
    std::string file;  // the scene file it resolves to ("" when it does not)
    // Stays at -1 when no level script was reached, and indexProblems skips such entries.
    int levelIndex = -1;
    // Kept after loading, so the wrong-attempt check can read the script without parsing the file
    // again.
    json doc;
    std::string error;  // why it could not be read or loaded
};

std::string describe(const LevelEntry& e) { return e.path + " (" + (e.file.empty() ? "no file" : e.file) + ")"; }

std::string trimmed(const std::string& s) {
    // If there is no first non-blank character there is no last one, so testing b covers both. For
    // "  ab " they are 2 and 3, giving two characters.
    size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// Play-order entries, read the way the shell reads them.
std::vector<std::string> orderEntries(const std::string& text) {
    std::vector<std::string> out;
    for (const PlayOrderEntry& e : ReadPlayOrder(text)) out.push_back(e.path);
    return out;
}

// ---- The checks, over plain data so each can be shown a broken case ----

// Each Level_Index once, and with a question and a help in its row.
std::vector<std::string> indexProblems(const std::vector<LevelEntry>& levels, const std::vector<std::string>& questions,
                                       const std::vector<std::string>& helps, const std::string& textFile) {
    std::vector<std::string> out;
    // Points into the levels argument, which stays unchanged while the map is in use.
    std::map<int, const LevelEntry*> seen;
    for (const LevelEntry& e : levels) {
        // Such a level has already failed with its own error, and a negative index would turn into
        // a huge row in the cast below.
        if (e.levelIndex < 0) continue;
        // emplace() keeps the first holder of an index, so a third level with the same number is
        // also reported against the first. A duplicate still goes on to the row check.
        if (auto [it, fresh] = seen.emplace(e.levelIndex, &e); !fresh)
            out.push_back(describe(e) + ": Level_Index " + std::to_string(e.levelIndex) + " is also the index of " +
                          describe(*it->second));
        const size_t row = static_cast<size_t>(e.levelIndex);
        // Rows count from 0, so with three rows an index of 3 is already past the end. The shorter
        // of the two lists decides.
        if (row >= questions.size() || row >= helps.size())
            out.push_back(describe(e) + ": Level_Index " + std::to_string(e.levelIndex) + " has no row in " + textFile +
                          " (" + std::to_string(questions.size()) + " rows)");
        else if (trimmed(questions[row]).empty() || trimmed(helps[row]).empty())
            out.push_back(describe(e) + ": row " + std::to_string(e.levelIndex) + " of " + textFile +
                          " lacks its question or its help");
    }
    return out;
}

// Every level file in the folder is in the play order.
std::vector<std::string> unlistedFiles(const std::vector<std::string>& filesInFolder,
                                       const std::vector<std::string>& orderPaths, const std::string& folder,
                                       const std::string& orderFile) {
    std::set<std::string> listed;
    // Reduces "levels/level1" to "level1", the same form as the file stems below. Entries carry no
    // extension, so the file name is enough.
    for (const std::string& p : orderPaths) listed.insert(fs::path(p).filename().string());
    std::vector<std::string> out;
    for (const std::string& f : filesInFolder) {
        std::string stem = fs::path(f).stem().string();
        // Compares whole stems, so a listed level1 does not cover level10.
        if (!listed.count(stem)) out.push_back(folder + "/" + stem + ".json is not in the play order " + orderFile);
    }
    return out;
}

// Every level class some scene file names as a behaviour type.
std::vector<std::string> unusedLevelClasses(const std::vector<std::string>& levelClasses,
                                            const std::map<std::string, std::string>& typeUsedIn) {
    std::vector<std::string> out;
    for (const std::string& c : levelClasses)
        if (!typeUsedIn.count(c)) out.push_back("level class " + c + " is registered but no scene file uses it");
    return out;
}

// A wrong attempt that checks nothing passes whatever the level does.
std::vector<std::string> uncheckedWrongAttempts(const std::string& what, const json& doc) {
    // Checked before the lookup below, because operator[] on a const json object requires the key
    // to exist.
    if (!doc.contains("wrongAttempt")) return {what + ": no \"wrongAttempt\" script"};
    const json& steps = doc["wrongAttempt"];
    // One matching step anywhere in the script is enough. A script that is not an array falls
    // through to the problem at the end.
    if (steps.is_array())
        for (const json& s : steps)
            if (s.is_object() && s.contains("expect") && (s["expect"] == "fail-tick" || s["expect"] == "not-won"))
                return {};
    return {what + ": the \"wrongAttempt\" script has no {\"expect\": \"fail-tick\"} or {\"expect\": \"not-won\"} step"};
}

// Every "type" a scene file names, with the first file that names it.
void collectTypes(const json& j, const std::string& file, std::map<std::string, std::string>& out) {
    if (j.is_object()) {
        // emplace() leaves an earlier file in place when a type turns up again. Any string under
        // "type" is taken, at whatever depth; names that are not level classes are simply not
        // looked up later.
        if (auto it = j.find("type"); it != j.end() && it->is_string()) out.emplace(it->get<std::string>(), file);
        // Descends into every value, so behaviours on nested children are found without knowing
        // the layout of the scene.
        for (auto& [k, v] : j.items()) collectTypes(v, file, out);
    } else if (j.is_array()) {
        for (const json& v : j) collectTypes(v, file, out);
    }
}

std::vector<std::string> registeredLevelClasses() {
    std::vector<std::string> out;
    for (const std::string& name : eng::registeredComponents()) {
        // The registry is asked for names, so one instance of each component is made to find out
        // its real type.
        auto c = eng::createComponent(name);
        // The base itself is no level of its own.
        if (c && dynamic_cast<Level*>(c.get()) && typeid(*c) != typeid(Level)) out.push_back(name);
    }
    return out;
}

std::string lines(const std::vector<std::string>& problems) {
    std::ostringstream os;
    // The line break comes before each problem, so the list can follow straight after a message,
    // and an empty list adds nothing.
    for (const std::string& p : problems) os << "\n  " << p;
    return os.str();
}

// ---- The game's content ----

struct Content {
    eng::Resources res;
    std::string orderFile;
    std::string textFile;
    std::vector<std::string> orderPaths;
    std::vector<LevelEntry> levels;
    std::vector<std::string> questions, helps;
    // When set, the constructor gave up early and the lists may be empty, so tests that rely on
    // them assert this first.
    std::string error;

    Content() {
        res.roots = {TRICKBOX_CONTENT_DIR};
        // A failure is stored instead of thrown, so that each test can report the reason in its
        // own assertion.
        try {
            orderFile = res.resolve(kPlayOrder, ".txt");
            orderPaths = orderEntries(res.loadText(kPlayOrder));
            textFile = res.resolve(Mn_Resources_Data::QuestionLevel, ".txt");
        } catch (const std::exception& e) {
            error = e.what();
            return;
        }
        // The game's own reader, pointed at these resources for the call.
        eng::Resources* before = Mn_Resources_Data::resources;
        // The readers go through a static pointer to resources, so it is lent to them for two
        // calls and then put back for whatever else runs in this process.
        Mn_Resources_Data::resources = &res;
        questions = Mn_Resources_Data::GetQuestionForEachLevels();
        helps = Mn_Resources_Data::GetHelpsForEachLevels();
        Mn_Resources_Data::resources = before;

        // Lives just for this constructor: what outlasts it is the parsed document and the index
        // copied into each entry.
        eng::Scene scene;
        scene.log.setEcho(false);
        scene.resources = &res;
        for (const std::string& path : orderPaths) {
            LevelEntry e;
            e.path = path;
            // Caught per level, so one broken file does not hide the rest. The fields are filled
            // in order, so a level that fails while loading still has its file and document.
            try {
                e.file = res.resolve(path, ".json");
                e.doc = eng::parseJsonFile(e.file);
                eng::Node* root = eng::loadSceneFile(scene, e.file);
                // Every level is loaded into the same scene, so each root is switched off before
                // the next one arrives.
                root->setActiveQuiet(false);
                // Looks at the root node alone; a level script further down the tree is reported
                // as missing.
                if (const Level* level = root->get<Level>()) e.levelIndex = level->Level_Index;
                else e.error = "the root node carries no level script";
            } catch (const std::exception& ex) {
                e.error = ex.what();
            }
            // Failed levels are added too, so the list has one entry for each line of the play
            // order.
            levels.push_back(std::move(e));
        }
    }
};

const Content& content() {
    // Built on the first call and shared by the tests, since loading every level is the costly
    // part. Being const, it cannot carry changes from one test to another.
    static const Content c;
    return c;
}

std::vector<std::string> jsonFilesUnder(const fs::path& dir, bool recursive) {
    std::vector<std::string> out;
    // A missing folder gives an empty list, where a directory iterator would throw.
    if (!fs::is_directory(dir)) return out;
    auto take = [&](const fs::directory_entry& f) {
        if (f.is_regular_file() && f.path().extension() == ".json") out.push_back(f.path().string());
    };
    if (recursive)
        for (auto& f : fs::recursive_directory_iterator(dir)) take(f);
    else
        for (auto& f : fs::directory_iterator(dir)) take(f);
    // Directory order is unspecified. Sorting keeps the messages stable, and also decides which
    // file collectTypes sees first.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(Content, EveryLevelOfThePlayOrderLoadsAndHasItsOwnTextRow) {
    const Content& c = content();
    ASSERT_TRUE(c.error.empty()) << c.error;
    ASSERT_FALSE(c.levels.empty()) << c.orderFile << " lists no level";
    // Expectations rather than assertions, so one run lists every level that failed to load.
    for (const LevelEntry& e : c.levels) EXPECT_TRUE(e.error.empty()) << describe(e) << ": " << e.error;
    auto problems = indexProblems(c.levels, c.questions, c.helps, c.textFile);
    EXPECT_TRUE(problems.empty()) << lines(problems);
}

TEST(Content, EveryLevelFileIsInThePlayOrder) {
    const Content& c = content();
    ASSERT_TRUE(c.error.empty()) << c.error;
    const fs::path folder = fs::path(TRICKBOX_CONTENT_DIR) / "levels";
    // Not recursive: scene files in subfolders of levels need no place in the play order.
    auto problems = unlistedFiles(jsonFilesUnder(folder, false), c.orderPaths, folder.string(), c.orderFile);
    EXPECT_TRUE(problems.empty()) << lines(problems);
}

// Each level's script lives in the source file with its scene file's stem.
TEST(Content, EveryLevelOfThePlayOrderHasItsSourceFile) {
    const Content& c = content();
    ASSERT_TRUE(c.error.empty()) << c.error;
    // The game folder sits beside the content folder: /x/content leads to /x/game/levels.
    const fs::path sources = fs::path(TRICKBOX_CONTENT_DIR).parent_path() / "game" / "levels";
    for (const LevelEntry& e : c.levels) {
        const fs::path cpp = sources / (fs::path(e.path).filename().string() + ".cpp");
        EXPECT_TRUE(fs::exists(cpp)) << describe(e) << ": no source file " << cpp.string();
    }
}

TEST(Content, EveryRegisteredLevelClassIsUsedByASceneFile) {
    std::map<std::string, std::string> used;
    // Test content counts as use too, so a class made just for test levels is not reported.
    for (const char* root : {TRICKBOX_CONTENT_DIR, TRICKBOX_TEST_CONTENT_DIR})
        for (const std::string& f : jsonFilesUnder(root, true)) {
            try {
                // A file that cannot be read fails the test by name, and the scan goes on to the
                // others.
                collectTypes(eng::parseJsonFile(f), f, used);
            } catch (const std::exception& e) {
                ADD_FAILURE() << f << ": " << e.what();
            }
        }
    const auto classes = registeredLevelClasses();
    // Without this, an empty registry would give no unused classes and the test would pass having
    // checked nothing.
    EXPECT_GE(classes.size(), content().levels.size()) << "the level classes did not register";
    auto problems = unusedLevelClasses(classes, used);
    EXPECT_TRUE(problems.empty()) << lines(problems);
}

TEST(Content, EveryWrongAttemptChecksTheOutcome) {
    const Content& c = content();
    ASSERT_TRUE(c.error.empty()) << c.error;
    std::set<std::string> checked;
    for (const LevelEntry& e : c.levels) {
        // No file means no script to read; the loading test reports that level.
        if (e.file.empty()) continue;
        checked.insert(e.file);
        // A file that was found but did not parse leaves a null document, which counts as having
        // no script.
        auto problems = uncheckedWrongAttempts(describe(e), e.doc);
        EXPECT_TRUE(problems.empty()) << lines(problems);
    }
    // Test levels and other scene files with a wrong attempt of their own.
    for (const char* root : {TRICKBOX_CONTENT_DIR, TRICKBOX_TEST_CONTENT_DIR})
        for (const std::string& f : jsonFilesUnder(root, true)) {
            // Play-order levels were handled above. Paths are compared as text, so a differently
            // spelled path would just be checked a second time.
            if (checked.count(fs::path(f).string())) continue;
            json doc;
            try {
                doc = eng::parseJsonFile(f);
            } catch (const std::exception&) {
                continue;  // unreadable files fail in the class check above
            }
            // Outside the play order a scene file may do without a script, but one that is present
            // must check something.
            if (!doc.is_object() || !doc.contains("wrongAttempt")) continue;
            auto problems = uncheckedWrongAttempts(f, doc);
            EXPECT_TRUE(problems.empty()) << lines(problems);
        }
}

// ---- Each check on a small broken case: one problem, naming the level and its file ----

LevelEntry entry(const std::string& stem, int index) {
    // Values follow the field order of LevelEntry: path, file, index, document, error.
    return {"levels/" + stem, "/c/levels/" + stem + ".json", index, json::object(), ""};
}

TEST(ContentChecks, IndexProblemsNameTheLevelAndItsFile) {
    // Three rows, the last with a question of a single space, which has to count as blank.
    const std::vector<std::string> q = {"Q0", "Q1", " "}, h = {"H0", "H1", "H2"};
    struct Case { const char* what; std::vector<LevelEntry> levels; std::vector<std::string> mustName; };
    const Case cases[] = {
        {"duplicate", {entry("level1", 0), entry("level9hard", 0)}, {"levels/level9hard", "level9hard.json", "level1.json", "Level_Index 0"}},
        {"past the last row", {entry("level1", 0), entry("level9hard", 3)}, {"levels/level9hard", "level9hard.json", "no row", "Q.txt"}},
        {"blank question", {entry("level3", 2)}, {"levels/level3", "level3.json", "row 2"}},
    };
    for (const Case& c : cases) {
        auto problems = indexProblems(c.levels, q, h, "Q.txt");
        // Exactly one problem shows that a case trips a single check: the duplicate shares index
        // 0, whose row is complete. The assertion also protects the problems[0] reads below.
        ASSERT_EQ(problems.size(), 1u) << c.what << lines(problems);
        for (const std::string& part : c.mustName) EXPECT_NE(problems[0].find(part), std::string::npos) << c.what << ": " << problems[0];
    }
    // A correct pair must pass, or a check that complained about everything would look fine above.
    EXPECT_TRUE(indexProblems({entry("level1", 0), entry("level2", 1)}, q, h, "Q.txt").empty());
}

TEST(ContentChecks, UnlistedFilesAndUnusedClassesAreNamed) {
    // level10 begins with level1, so comparing by prefix would wrongly accept it.
    auto unlisted = unlistedFiles({"/c/levels/level1.json", "/c/levels/level10.json"}, {"levels/level1"}, "/c/levels",
                                  "order.txt");
    ASSERT_EQ(unlisted.size(), 1u) << lines(unlisted);
    EXPECT_NE(unlisted[0].find("/c/levels/level10.json"), std::string::npos) << unlisted[0];
    EXPECT_NE(unlisted[0].find("order.txt"), std::string::npos) << unlisted[0];

    // The same trap for class names, where Level1 is used and Level10 is not.
    auto unused = unusedLevelClasses({"Level1", "Level10"}, {{"Level1", "/c/levels/level1.json"}});
    ASSERT_EQ(unused.size(), 1u) << lines(unused);
    EXPECT_NE(unused[0].find("Level10"), std::string::npos) << unused[0];

    std::map<std::string, std::string> types;
    // One type sits on the root and one on a child, so both the object and the array recursion
    // must work.
    collectTypes(json::parse(R"({"root": {"behaviours": [{"type": "Level1"}],
                                 "children": [{"behaviours": [{"type": "ObjLevel1"}]}]}})"), "f.json", types);
    EXPECT_EQ(types.count("Level1"), 1u);
    EXPECT_EQ(types.count("ObjLevel1"), 1u);
}

TEST(ContentChecks, WrongAttemptsMustCheckFailOrNotWon) {
    struct Case { const char* script; bool ok; };
    // The deciding step need not come last. Checking another object or a win does not count, and
    // neither does an empty script.
    const Case cases[] = {
        {R"([{"level": "L"}, {"tap": "X"}, {"expect": "fail-tick"}, {"expect": "active:X"}])", true},
        {R"([{"level": "L"}, {"tap": "X"}, {"expect": "not-won", "within": 2}])", true},
        {R"([{"level": "L"}, {"tap": "X"}, {"expect": "active:X"}])", false},
        {R"([{"level": "L"}, {"tap": "X"}, {"expect": "win-tick"}])", false},
        {R"([])", false},
    };
    for (const Case& c : cases) {
        // A braced list of string and value pairs becomes a json object, here with the single key
        // "wrongAttempt".
        json doc = {{"wrongAttempt", json::parse(c.script)}};
        auto problems = uncheckedWrongAttempts("levels/level7 (/c/levels/level7.json)", doc);
        EXPECT_EQ(problems.empty(), c.ok) << c.script << lines(problems);
        // The expectation above does not stop the test, so the list is tested again before its
        // first item is read.
        if (!c.ok && !problems.empty()) {
            EXPECT_NE(problems[0].find("level7.json"), std::string::npos) << problems[0];
        }
    }
    // No script at all gets its own message, different from a script that lacks the right step.
    auto missing = uncheckedWrongAttempts("levels/level7 (/c/levels/level7.json)", json::object());
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_NE(missing[0].find("no \"wrongAttempt\""), std::string::npos);
}

}  // namespace
