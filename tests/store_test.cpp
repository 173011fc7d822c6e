/*
 * Runs eng::Store against real files in a throwaway folder and checks what reaches the disk, what
 * stays in memory and what gets logged. The usual path is to write through one store, let its
 * scope end so the file is closed, then read back through a second store on the same folder. Raw
 * SQLite connections, forked children, file permissions and a file size limit create the troubles
 * the store has to cope with. Log lines collect in the fixture's logged_, so a test can demand
 * silence from a healthy run or look for the words of one particular problem.
 */
#include "engine/platform/store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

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
        // mkdtemp overwrites the six X's in place, so the template has to be a writable string,
        // and tmpl names the real folder only after the call.
        std::string tmpl = (fs::temp_directory_path() / "trickbox-store-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    std::string dbPath() const { return (fs::path(dir_) / "trickbox.db").string(); }

    // Files in the folder whose name starts with `prefix`.
    std::vector<fs::path> filesStartingWith(const std::string& prefix) const {
        // The directory order is unspecified. Callers rely only on the number of matches, or on
        // the first one after checking that there is exactly one.
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
        return out;
    }

    static std::string fileBytes(const std::string& path) {
        // Binary mode, since the result is compared byte for byte. A file that cannot be opened
        // gives an empty string.
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }

    std::string dir_;
    std::vector<std::string> logged_;
    // The returned function holds `this` and appends to logged_, so stores opened in one test
    // share a single list. Tests that go through several rounds clear it in between.
    eng::Store::LogFn capture() {
        return [this](const std::string& line) { logged_.push_back(line); };
    }
};

TEST_F(StoreTest, AbsentKeyGivesDefault) {
    eng::Store store(dir_, capture());
    ASSERT_TRUE(store.ok());
    EXPECT_FALSE(store.hasKey("levelReached"));
    EXPECT_EQ(store.getInt("levelReached", 0), 0);
    // A second default, 5 instead of 0, shows that the caller's value comes back and not a fixed
    // zero.
    EXPECT_EQ(store.getInt("currentPage", 5), 5);
    EXPECT_TRUE(logged_.empty());
}

TEST_F(StoreTest, SettingsSurviveReopenInANewNestedFolder) {
    // Neither "a" nor "b" exists yet, so the store has to create both levels.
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
    // The first store has been destroyed by now, so these values can only come from the file.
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
    // The default 9 differs from the stored 1, so a row that survived deleteAll() would show.
    EXPECT_EQ(store.getInt("muted", 9), 9);
    EXPECT_TRUE(logged_.empty());
}

TEST_F(StoreTest, DatabaseFileIsInWalMode) {
    { eng::Store store(dir_); store.setInt("k", 1); }
    // This connection sets no journal mode of its own, so the answer it gives comes from the
    // database file.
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
    // The child may leave only by a signal or _exit. Returning from the test body would run the
    // rest of the suite a second time and delete the folder the parent is about to read.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Log lines are dropped here because the child's logged_ is a copy the parent never sees.
        eng::Store store(dir_, [](const std::string&) {});
        // Exit code 3 means the store did not open and 4 that the signal did not kill the child.
        // The parent prints the code if no signal ended it.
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

    // Nothing closed the database, so the writes may still sit in the write-ahead log beside it.
    // Opening has to recover them without a log line.
    eng::Store store(dir_, capture());
    ASSERT_TRUE(store.ok());
    EXPECT_EQ(store.getInt("levelReached", 0), 12);
    ASSERT_EQ(store.events().size(), 1u);
    EXPECT_EQ(store.events()[0].name, "12");
    ASSERT_EQ(store.adRevenues().size(), 1u);
    EXPECT_DOUBLE_EQ(store.adRevenues()[0].revenue, 0.002);
    EXPECT_TRUE(logged_.empty());
}

// `bytes` is a std::string with its own length because one case contains a zero byte, which would
// cut a C string short.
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
        // The prefix also matches the side files and the moved-aside copy of the previous case, so
        // each case starts with no database and the count of one below holds.
        for (const auto& p : filesStartingWith("trickbox.db")) fs::remove(p);
        logged_.clear();
        { std::ofstream(dbPath(), std::ios::binary) << c.bytes; }

        eng::Store store(dir_, capture());
        // ok() is true even though the file was bad: the store has already replaced it with a
        // fresh one it can write.
        EXPECT_TRUE(store.ok());
        EXPECT_FALSE(store.hasKey("levelReached"));
        EXPECT_EQ(store.getInt("currentPage", 5), 5);

        auto aside = filesStartingWith("trickbox.db.corrupt-");
        ASSERT_EQ(aside.size(), 1u);
        std::ifstream in(aside[0], std::ios::binary);
        std::string kept((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(kept, c.bytes) << "the unreadable file is kept as it was";

        ASSERT_EQ(logged_.size(), 1u);
        // The reason in the brackets differs from case to case, so only the text before and after
        // it is compared.
        const std::string prefix = "store: " + dbPath() + " unreadable (";
        const std::string suffix = "), moved aside to " + aside[0].string() + "; starting from defaults";
        EXPECT_EQ(logged_[0].rfind(prefix, 0), 0u) << logged_[0];
        // Without this check a line shorter than the suffix would make the unsigned subtraction
        // below wrap round and substr throw.
        ASSERT_GE(logged_[0].size(), prefix.size() + suffix.size()) << logged_[0];
        EXPECT_EQ(logged_[0].substr(logged_[0].size() - suffix.size()), suffix) << logged_[0];

        // The fresh database is a real one: it keeps what is written and reopens cleanly.
        store.setInt("levelReached", 2);
        // Opened while `store` is still open, so this also shows two connections sharing the file.
        // The log count stays at 1, so the fresh database was not moved aside in turn.
        eng::Store again(dir_, capture());
        EXPECT_EQ(again.getInt("levelReached", 0), 2);
        EXPECT_EQ(logged_.size(), 1u);
    }
}

TEST_F(StoreTest, ForeignTableWithTheSameNameIsKeptAndTheRunGoesToMemory) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath().c_str(), &db), SQLITE_OK);
    // This is a valid database whose "settings" table has another shape. It is not damaged, so it
    // must be neither moved aside nor altered.
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE settings(x BLOB)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    {
        eng::Store store(dir_, capture());
        EXPECT_FALSE(store.ok());
        ASSERT_EQ(logged_.size(), 1u);
        EXPECT_NE(logged_[0].find("holds tables the game does not know (schema: "), std::string::npos) << logged_[0];
        EXPECT_TRUE(filesStartingWith("trickbox.db.corrupt-").empty());
        // ok() is false, yet writing and reading still work for this run because the values are
        // held in memory.
        store.setInt("muted", 1);
        EXPECT_EQ(store.getInt("muted", 0), 1);
    }
    // Left as it was found: the other tables stay away.
    ASSERT_EQ(sqlite3_open(dbPath().c_str(), &db), SQLITE_OK);
    // With one table, group_concat gives exactly "settings". Had the store added a table of its
    // own, its name would be in the list too.
    std::string names;
    // A lambda without captures converts to the C callback SQLite expects, so the target string
    // travels through the void pointer. An aggregate yields one row even with no tables, and its
    // value is then null.
    sqlite3_exec(db, "SELECT group_concat(name) FROM sqlite_master", [](void* out, int, char** v, char**) {
        *static_cast<std::string*>(out) = v[0] ? v[0] : "";
        // Any value other than zero would make sqlite3_exec abort.
        return 0;
    }, &names, nullptr);
    sqlite3_close(db);
    EXPECT_EQ(names, "settings");
}

// Troubles that say nothing about the file: it stays exactly as it was, the player sees the
// progress it holds, this run's changes are kept in memory, and once the trouble is gone the
// next start finds the old progress.
struct Trouble {
    const char* what;
    eng::Store::Problem problem;
    const char* logSays;
    bool needsNobody;                                // played as an unprivileged user
    std::function<void(const std::string& dir)> on;  // before the store opens
    // Undoes `on`. It runs after the troubled store is gone and before the file is read again.
    std::function<void(const std::string& dir)> off;
};

// A file size limit makes every write past it fail as the full disk of a phone does: with
// "disk I/O error" from SQLite and EFBIG underneath.
struct FileSizeLimit {
    rlimit saved{};
    void (*oldHandler)(int) = nullptr;
    // The limit covers the whole process, not just the store, so every file write between set()
    // and clear() is capped. clear() puts back what set() saved and needs that call first.
    void set(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved);
        // By default SIGXFSZ ends the process. With it ignored, the write returns an error that
        // the store can handle.
        oldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit lim = saved;
        // Only the soft limit drops. The hard limit stays as it was, so clear() can raise the soft
        // one again without privileges.
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    void clear() {
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, oldHandler);
    }
};

// Runs `body` as user nobody in a child when this process is root (root ignores file
// permissions); its EXPECTs report there and the exit code says whether any failed.
int asPlayer(bool needsNobody, const std::function<void()>& body) {
    if (!needsNobody || geteuid() != 0) {
        body();
        // HasFailure() covers the whole test so far, so a failure in an earlier case also gives 1
        // here. The forked child inherits that state as well.
        return testing::Test::HasFailure() ? 1 : 0;
    }
    pid_t pid = fork();
    if (pid == 0) {
        // The group has to go first: once the user id is no longer root, setgid would be refused.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(5);
        body();
        _exit(testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // 0 means no failure, 1 a failed expectation, 5 that the user could not be changed, and 9 that
    // the child did not exit normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 9;
}

TEST_F(StoreTest, AFileThatCannotBeWrittenIsKeptAndItsProgressShown) {
    // Declared before the cases because their lambdas hold a reference to it.
    FileSizeLimit limit;
    const Trouble cases[] = {
        {"disk full", eng::Store::Problem::DiskFull, "the disk is full", false,
         [&](const std::string&) { limit.set(1); }, [&](const std::string&) { limit.clear(); }},
        {"read-only", eng::Store::Problem::ReadOnly, "is read-only", true,
         [](const std::string& d) {
             fs::permissions(fs::path(d) / "trickbox.db", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
             // The folder has to lose its write permission too, since SQLite creates its side
             // files next to the database. The bits for others are needed because mkdtemp made the
             // folder for its owner alone.
             fs::permissions(d, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
         },
         [](const std::string& d) {
             // Write access has to return before the later store opens and before TearDown deletes
             // the folder.
             fs::permissions(d, fs::perms::owner_all);
             fs::permissions(fs::path(d) / "trickbox.db", fs::perms::owner_read | fs::perms::owner_write);
         }},
    };
    for (const Trouble& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& p : filesStartingWith("trickbox.db")) fs::remove(p);
        {
            eng::Store store(dir_, capture());
            store.setInt("levelReached", 7);
            store.setInt("muted", 1);
            store.addEvent("8", "{}", 1);
        }
        // Only the main file is compared afterwards. If a log were left over, part of the data
        // would lie outside `before`.
        ASSERT_TRUE(filesStartingWith("trickbox.db-").empty()) << "a closed store leaves no log behind";
        const std::string before = fileBytes(dbPath());

        c.on(dir_);
        int failed = asPlayer(c.needsNobody, [&] {
            // The lines are collected inside the body because it may run in a child, where
            // additions to logged_ would be lost to the parent.
            std::vector<std::string> lines;
            eng::Store store(dir_, [&](const std::string& l) { lines.push_back(l); });
            EXPECT_FALSE(store.ok());
            EXPECT_EQ(store.problem(), c.problem);
            EXPECT_FALSE(store.movedAside());
            EXPECT_EQ(store.getInt("levelReached", 0), 7) << "the progress on file is shown";
            EXPECT_EQ(store.getInt("muted", 0), 1);
            EXPECT_EQ(store.events().size(), 1u);
            store.setInt("levelReached", 8);  // kept for the run
            EXPECT_EQ(store.getInt("levelReached", 0), 8);
            // Still one line after the setInt above: the trouble is reported at opening and not
            // again for a write kept in memory.
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(c.logSays), std::string::npos) << lines[0];
            EXPECT_EQ(lines[0].find("unreadable"), std::string::npos) << lines[0];
        });
        c.off(dir_);
        EXPECT_EQ(failed, 0);
        EXPECT_TRUE(filesStartingWith("trickbox.db.corrupt-").empty());
        // A plain comparison, so a mismatch does not print the whole binary file.
        EXPECT_TRUE(fileBytes(dbPath()) == before) << "the file is untouched";

        logged_.clear();
        eng::Store later(dir_, capture());
        EXPECT_TRUE(later.ok());
        // The 8 set above existed only in memory, and that store was destroyed while the trouble
        // lasted. The file still says 7.
        EXPECT_EQ(later.getInt("levelReached", 0), 7);
        EXPECT_TRUE(logged_.empty());
    }
}

TEST_F(StoreTest, AWriteThatFailsMidRunIsKeptAndSavedOnceTheDiskHasRoom) {
    eng::Store store(dir_, capture());
    store.setInt("levelReached", 2);
    store.save();
    FileSizeLimit limit;
    // Set after opening and saving, so it is a later write that fails and not the opening.
    limit.set(1);  // no write reaches the disk
    store.setInt("levelReached", 3);
    store.addEvent("4", "{}", 2);
    EXPECT_FALSE(store.ok());
    // SQLite does not pass on the OS error of a write inside a transaction, and this disk has room.
    EXPECT_EQ(store.problem(), eng::Store::Problem::WriteFailed);
    EXPECT_EQ(store.getInt("levelReached", 0), 3);
    EXPECT_FALSE(store.retry()) << "still no room";
    // Lifted before the next ASSERT. A failed ASSERT leaves the test at once, and the limit would
    // then stay in force for the tests that follow.
    limit.clear();
    ASSERT_FALSE(logged_.empty());
    EXPECT_NE(logged_[0].find("saving \"levelReached\"=3 failed"), std::string::npos) << logged_[0];

    store.save();  // the quit
    EXPECT_TRUE(store.ok());
    // `store` is still open, so this second connection proves that the kept setting and event
    // reached the file through save() and not through the destructor.
    eng::Store again(dir_, capture());
    EXPECT_TRUE(again.ok());
    EXPECT_EQ(again.getInt("levelReached", 0), 3);
    ASSERT_EQ(again.events().size(), 1u);
    EXPECT_EQ(again.events()[0].name, "4");
}

// Another copy of the game in the middle of a write: the opening one waits for it.
TEST_F(StoreTest, SecondCopyWaitsForTheFirstOnesWrite) {
    { eng::Store first(dir_, capture()); first.setInt("levelReached", 1); }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath().c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, and the open transaction holds it until the
    // COMMIT.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO settings VALUES('isMuted', 1)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    std::thread commitLater([other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    // The constructor runs while the lock is held and has to sit out the roughly 300 ms until the
    // other thread commits.
    eng::Store second(dir_, capture());
    // The thread uses `other`, so it has to finish before the connection is closed.
    commitLater.join();
    sqlite3_close(other);
    EXPECT_TRUE(second.ok());
    EXPECT_TRUE(logged_.empty()) << logged_[0];
    EXPECT_EQ(second.getInt("levelReached", 0), 1);
    EXPECT_EQ(second.getInt("isMuted", 0), 1);
}

// A lock held past the wait: the run plays from a copy, and what it saved reaches the file
// once the lock is gone, without undoing what the other copy saved meanwhile.
TEST_F(StoreTest, HeldLockSendsTheRunToACopyThatIsSavedLater) {
    {
        eng::Store first(dir_, capture());
        first.setInt("levelReached", 3);
        first.setInt("muted", 0);
        first.addEvent("3", "{}", 1);
    }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    // Here nobody releases the lock during the constructor, so its wait runs out and it falls back
    // to a copy of the file.
    eng::Store store(dir_, capture());
    EXPECT_FALSE(store.ok());
    EXPECT_EQ(store.problem(), eng::Store::Problem::Busy);
    ASSERT_EQ(logged_.size(), 1u);
    EXPECT_NE(logged_[0].find("is held by another process"), std::string::npos) << logged_[0];
    EXPECT_EQ(store.getInt("levelReached", 0), 3);
    store.setInt("levelReached", 4);
    store.setInt("muted", 1);
    store.addEvent("5", "{}", 2);
    store.addAdRevenue({"src", "USD", "net", "unit", "", "INTER", 0.5, 3});
    EXPECT_FALSE(store.retry());

    // The other copy got further meanwhile on one key and set another of its own.
    ASSERT_EQ(sqlite3_exec(other, "UPDATE settings SET value = 6 WHERE key = 'levelReached';"
                                  "INSERT INTO settings VALUES('isVibrate', 1); COMMIT",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    store.save();  // the quit tries once more
    EXPECT_TRUE(store.ok());
    EXPECT_EQ(store.problem(), eng::Store::Problem::None);
    EXPECT_NE(logged_.back().find("can be written again"), std::string::npos) << logged_.back();

    eng::Store again(dir_, capture());
    // The file held 3 when the copy was made, this run set 4 and the other process 6. Saving keeps
    // 6, while "muted", changed only by this run, goes from 0 to 1.
    EXPECT_EQ(again.getInt("levelReached", 0), 6) << "the higher progress wins";
    EXPECT_EQ(again.getInt("muted", 0), 1);
    EXPECT_EQ(again.getInt("isVibrate", 0), 1);
    std::vector<std::string> names;
    for (const auto& e : again.events()) names.push_back(e.name);
    // The copy also contained event "3". It appears once, so only what this run added was carried
    // over.
    EXPECT_EQ(names, (std::vector<std::string>{"3", "5"}));
    EXPECT_EQ(again.adRevenues().size(), 1u);
}

TEST_F(StoreTest, FolderThatCannotExistKeepsValuesForTheRun) {
    // A regular file stands where a folder is needed. That fails even for root, which a permission
    // bit would not stop.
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
        // Each key gets its own number, 100 to 105, so two keys mistaken for each other would
        // show. The loop below counts in the same order.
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
    // Ad revenue is kept apart from events, so storing it adds none.
    EXPECT_TRUE(store.events().empty());
    EXPECT_TRUE(logged_.empty());
}

TEST(StoreDefaultDir, FollowsXdgDataHome) {
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate the pointer getenv returned.
    std::string saved = oldXdg ? oldXdg : "";
    setenv("XDG_DATA_HOME", "/tmp/xdg-here", 1);
    EXPECT_EQ(eng::defaultDataDir(), "/tmp/xdg-here/trickbox");
    // A relative path does not count, so the result falls back to the folder under HOME.
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    if (!home.empty()) {
        EXPECT_EQ(eng::defaultDataDir(), home + "/.local/share/trickbox");
    }
    // The old pointer is only tested for null here. It tells a variable that was unset from one
    // that was set to nothing, which `saved` alone cannot.
    if (oldXdg)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

}  // namespace
