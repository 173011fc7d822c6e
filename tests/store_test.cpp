#include "engine/store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
class StoreTest : public testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "trickbox-store-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    std::string dbPath() const { return (fs::path(dir_) / "trickbox.db").string(); }

    // Files in the folder whose name starts with `prefix`.
    std::vector<fs::path> filesStartingWith(const std::string& prefix) const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
        return out;
    }

    std::string dir_;
    std::vector<std::string> logged_;
    eng::Store::LogFn capture() {
        return [this](const std::string& line) { logged_.push_back(line); };
    }
};

TEST_F(StoreTest, AbsentKeyGivesDefault) {
    eng::Store store(dir_, capture());
    ASSERT_TRUE(store.ok());
    EXPECT_FALSE(store.hasKey("levelReached"));
    EXPECT_EQ(store.getInt("levelReached", 0), 0);
    EXPECT_EQ(store.getInt("currentPage", 5), 5);
    EXPECT_TRUE(logged_.empty());
}

TEST_F(StoreTest, SettingsSurviveReopenInANewNestedFolder) {
    const std::string nested = (fs::path(dir_) / "a" / "b").string();
    {
        eng::Store store(nested, capture());
        ASSERT_TRUE(store.ok());
        EXPECT_EQ(store.path(), (fs::path(nested) / "trickbox.db").string());
        store.setInt("levelReached", 3);
        store.setInt("levelReached", 7);  // overwrite, not a second row
        store.setInt("muted", 1);
        store.setInt("negative", -42);
        store.setInt("big", 2147483647);
        EXPECT_TRUE(store.hasKey("muted"));
        EXPECT_EQ(store.getInt("levelReached", 0), 7);
    }
    eng::Store store(nested, capture());
    ASSERT_TRUE(store.ok());
    EXPECT_EQ(store.getInt("levelReached", 0), 7);
    EXPECT_EQ(store.getInt("muted", 0), 1);
    EXPECT_EQ(store.getInt("negative", 0), -42);
    EXPECT_EQ(store.getInt("big", 0), 2147483647);
    EXPECT_FALSE(store.hasKey("isMuted"));
    // Keys are exact: no case folding, no prefix match.
    EXPECT_FALSE(store.hasKey("Muted"));
    EXPECT_FALSE(store.hasKey("mute"));

    store.deleteAll();
    EXPECT_FALSE(store.hasKey("levelReached"));
    EXPECT_EQ(store.getInt("muted", 9), 9);
    EXPECT_TRUE(logged_.empty());
}

TEST_F(StoreTest, DatabaseFileIsInWalMode) {
    { eng::Store store(dir_); store.setInt("k", 1); }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &s, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "wal");  // stored in the file
    sqlite3_finalize(s);
    sqlite3_close(db);
}

// The child writes and dies by SIGKILL with the store still open: no destructor, no save().
TEST_F(StoreTest, WritesSurviveKillNine) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        eng::Store store(dir_, [](const std::string&) {});
        if (!store.ok()) _exit(3);
        store.setInt("levelReached", 12);
        store.addEvent("12", "{}", 1.5);
        store.addAdRevenue({"src", "USD", "net", "unit", "", "INTER", 0.002, 2.5});
        raise(SIGKILL);
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
    ASSERT_EQ(WTERMSIG(status), SIGKILL);

    eng::Store store(dir_, capture());
    ASSERT_TRUE(store.ok());
    EXPECT_EQ(store.getInt("levelReached", 0), 12);
    ASSERT_EQ(store.events().size(), 1u);
    EXPECT_EQ(store.events()[0].name, "12");
    ASSERT_EQ(store.adRevenues().size(), 1u);
    EXPECT_DOUBLE_EQ(store.adRevenues()[0].revenue, 0.002);
    EXPECT_TRUE(logged_.empty());
}

struct BadFile {
    const char* what;
    std::string bytes;
};

TEST_F(StoreTest, UnreadableFileIsMovedAsideAndDefaultsReturn) {
    std::string pageOfJunk(4096, '\xA5');
    const BadFile cases[] = {
        {"text", "this is not a database at all, just some text\n"},
        {"binary", pageOfJunk},
        // Right magic, nonsense header: looks like SQLite until the page size is read.
        {"bad header", std::string("SQLite format 3\0", 16) + pageOfJunk},
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& p : filesStartingWith("trickbox.db")) fs::remove(p);
        logged_.clear();
        { std::ofstream(dbPath(), std::ios::binary) << c.bytes; }

        eng::Store store(dir_, capture());
        EXPECT_TRUE(store.ok());
        EXPECT_FALSE(store.hasKey("levelReached"));
        EXPECT_EQ(store.getInt("currentPage", 5), 5);

        auto aside = filesStartingWith("trickbox.db.corrupt-");
        ASSERT_EQ(aside.size(), 1u);
        std::ifstream in(aside[0], std::ios::binary);
        std::string kept((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(kept, c.bytes) << "the unreadable file is kept as it was";

        ASSERT_EQ(logged_.size(), 1u);
        const std::string prefix = "store: " + dbPath() + " unreadable (";
        const std::string suffix = "), moved aside to " + aside[0].string() + "; starting from defaults";
        EXPECT_EQ(logged_[0].rfind(prefix, 0), 0u) << logged_[0];
        ASSERT_GE(logged_[0].size(), prefix.size() + suffix.size()) << logged_[0];
        EXPECT_EQ(logged_[0].substr(logged_[0].size() - suffix.size()), suffix) << logged_[0];

        // The fresh database is a real one: it keeps what is written and reopens cleanly.
        store.setInt("levelReached", 2);
        eng::Store again(dir_, capture());
        EXPECT_EQ(again.getInt("levelReached", 0), 2);
        EXPECT_EQ(logged_.size(), 1u);
    }
}

TEST_F(StoreTest, ForeignTableWithTheSameNameIsMovedAside) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE settings(x BLOB)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    eng::Store store(dir_, capture());
    EXPECT_TRUE(store.ok());
    ASSERT_EQ(logged_.size(), 1u);
    EXPECT_NE(logged_[0].find("unreadable (schema: "), std::string::npos) << logged_[0];
    EXPECT_EQ(filesStartingWith("trickbox.db.corrupt-").size(), 1u);
    store.setInt("muted", 1);
    EXPECT_EQ(store.getInt("muted", 0), 1);
}

TEST_F(StoreTest, FolderThatCannotExistKeepsValuesForTheRun) {
    const std::string blocker = (fs::path(dir_) / "file").string();
    { std::ofstream(blocker) << "x"; }
    eng::Store store((fs::path(blocker) / "data").string(), capture());
    EXPECT_FALSE(store.ok());
    ASSERT_EQ(logged_.size(), 1u);
    EXPECT_NE(logged_[0].find("cannot be created"), std::string::npos) << logged_[0];
    EXPECT_EQ(store.getInt("levelReached", 0), 0);
    store.setInt("levelReached", 4);
    EXPECT_EQ(store.getInt("levelReached", 0), 4);
}

TEST_F(StoreTest, KeysAndTextsAreDataNotSql) {
    const std::string nasty[] = {
        "x'); DROP TABLE settings;--",
        "\"; DELETE FROM settings; --",
        "key with 'quotes' and \"doubles\"",
        "?1",
        "",
        "ключ 🎮",
    };
    {
        eng::Store store(dir_, capture());
        store.setInt("levelReached", 5);
        int v = 100;
        for (const std::string& k : nasty) store.setInt(k, v++);
        store.addEvent(nasty[0], R"({"q":"x'); DROP TABLE events;--"})", 1);
    }
    eng::Store store(dir_, capture());
    EXPECT_EQ(store.getInt("levelReached", 0), 5);
    int v = 100;
    for (const std::string& k : nasty) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(store.hasKey(k));
        EXPECT_EQ(store.getInt(k, -1), v++);
    }
    ASSERT_EQ(store.events().size(), 1u);
    EXPECT_EQ(store.events()[0].name, nasty[0]);
    EXPECT_EQ(store.events()[0].paramsJson, R"({"q":"x'); DROP TABLE events;--"})");
    EXPECT_TRUE(logged_.empty());
}

TEST_F(StoreTest, EventsKeepInsertionOrderAndParams) {
    struct In {
        const char* name;
        const char* params;
        double time;
    };
    // Times go backwards and repeat: order is insertion, not time or name.
    const In in[] = {
        {"6", "{}", 10.0},
        {"ad_impression",
         R"({"ad_platform":"mediation","ad_source":"net","ad_unit_name":"abc","ad_format":"BANNER","value":0.0012,"currency":"USD"})",
         3.25},
        {"6", "{}", 3.25},
        {"1", "{}", 0.0},
    };
    {
        eng::Store store(dir_, capture());
        for (const In& e : in) store.addEvent(e.name, e.params, e.time);
    }
    eng::Store store(dir_, capture());
    auto out = store.events();
    ASSERT_EQ(out.size(), std::size(in));
    for (size_t i = 0; i < out.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out[i].name, in[i].name);
        EXPECT_EQ(out[i].paramsJson, in[i].params);
        EXPECT_DOUBLE_EQ(out[i].time, in[i].time);
        if (i > 0) {
            EXPECT_GT(out[i].id, out[i - 1].id);
        }
    }

    // Dropping sent events keeps the rest in order, and new ids never reuse old ones.
    store.removeEventsUpTo(out[1].id);
    store.addEvent("7", "{}", 11.0);
    auto rest = store.events();
    ASSERT_EQ(rest.size(), 3u);
    EXPECT_EQ(rest[0].id, out[2].id);
    EXPECT_EQ(rest[1].id, out[3].id);
    EXPECT_EQ(rest[2].name, "7");
    EXPECT_GT(rest[2].id, out[3].id);
}

TEST_F(StoreTest, AdRevenueRoundTrip) {
    const eng::Store::AdRevenue in[] = {
        {"mediation_sdk", "USD", "NetworkA", "0123456789abcdef", "", "INTER", 0.0123456789012345, 42.5},
        {"mediation_sdk", "USD", "Network B", "fedcba9876543210", "level_end", "REWARDED", 0.0, 43.0},
        {"src", "EUR", "n'et", "u\"nit", "place; DROP TABLE ad_revenue;--", "BANNER", 1e-9, -1.0},
    };
    {
        eng::Store store(dir_, capture());
        for (const auto& r : in) store.addAdRevenue(r);
    }
    eng::Store store(dir_, capture());
    auto out = store.adRevenues();
    ASSERT_EQ(out.size(), std::size(in));
    for (size_t i = 0; i < out.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out[i].source, in[i].source);
        EXPECT_EQ(out[i].currency, in[i].currency);
        EXPECT_EQ(out[i].network, in[i].network);
        EXPECT_EQ(out[i].adUnit, in[i].adUnit);
        EXPECT_EQ(out[i].placement, in[i].placement);
        EXPECT_EQ(out[i].format, in[i].format);
        EXPECT_EQ(out[i].revenue, in[i].revenue);  // REAL keeps a double bit for bit
        EXPECT_EQ(out[i].time, in[i].time);
    }
    EXPECT_TRUE(store.events().empty());
    EXPECT_TRUE(logged_.empty());
}

TEST(StoreDefaultDir, FollowsXdgDataHome) {
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    std::string saved = oldXdg ? oldXdg : "";
    setenv("XDG_DATA_HOME", "/tmp/xdg-here", 1);
    EXPECT_EQ(eng::defaultDataDir(), "/tmp/xdg-here/trickbox");
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    if (!home.empty()) {
        EXPECT_EQ(eng::defaultDataDir(), home + "/.local/share/trickbox");
    }
    if (oldXdg)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

}  // namespace
