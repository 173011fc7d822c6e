#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

// The game's persistent store: integer settings, the analytics offline queue and the
// attribution ad-revenue records, in one SQLite database "trickbox.db" in a data folder.
//
// Every write is its own committed transaction (WAL, synchronous=FULL), so a process that is
// killed right after a call returns loses nothing. Only a file that SQLite says is not a
// database, or that fails its integrity check, is moved aside and replaced with a fresh one.
// Any other trouble (disk full, no permission, another copy holding the lock) keeps the file
// untouched: what it holds is copied into memory so the player still sees it, this run's
// writes are kept there, and the file is tried again on later writes; once it opens, what
// this run kept in memory is written to it.
// Main thread only: the store holds prepared statements and no lock.
//
// With TRICKBOX_STORE_TRACE set in the environment every write prints "store-trace: begin
// <what>" and "store-trace: done <what>" to stderr ("kept <what>" when it went to memory only),
// and the level-complete dialog prints "store-trace: level complete <level number>" once it
// is up; the kill test (tools/killtest.cpp) aims its kills by these lines.
class Store {
public:
    using LogFn = std::function<void(const std::string&)>;

    // Creates the folder (like mkdir -p) if needed. `log` gets the store's own problem reports,
    // one line each; the default writes them to stderr.
    explicit Store(std::string dataDir, LogFn log = {});
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Why writes do not reach the file, in terms a player can be told.
    enum class Problem {
        None,
        Busy,         // another process holds the file
        DiskFull,
        ReadOnly,     // the file or its folder may not be written
        NoFolder,     // the data folder cannot be made
        WriteFailed,  // any other error from the disk or SQLite
    };

    // True when writes reach the database file. When false the store keeps values in memory
    // for this run (starting from what the file held, when it could be read), so callers
    // never need to check; problem() says why.
    bool ok() const { return persistent_; }
    Problem problem() const { return persistent_ ? Problem::None : problem_; }
    // The file was damaged and has been moved aside this run: saving works, old progress is gone.
    bool movedAside() const { return movedAside_; }
    // Tries the file again now if this run is kept in memory; true when writes reach it.
    // Writes and save() call it on their own, at most every few seconds.
    bool retry();

    // Integer settings
    bool hasKey(const std::string& key) const;
    int getInt(const std::string& key, int def) const;
    void setInt(const std::string& key, int value);  // durable on return
    void save();  // flush point: tries the file once more if needed, checkpoints the WAL
    void deleteAll();                                 // settings, events and revenue records

    // Analytics offline queue
    struct Event {
        int64_t id;              // grows with insertion order
        std::string name;
        std::string paramsJson;  // "{}" or a JSON object text, as given
        double time;             // seconds, on the caller's clock
    };
    void addEvent(const std::string& name, const std::string& paramsJson, double time);
    std::vector<Event> events() const;  // in insertion order
    void removeEventsUpTo(int64_t id);  // drops the queued events with id <= `id` (sent ones)

    // Attribution ad-revenue records
    struct AdRevenue {
        std::string source, currency, network, adUnit, placement, format;
        double revenue;  // in `currency` units
        double time;     // seconds, on the caller's clock
    };
    void addAdRevenue(const AdRevenue& record);
    std::vector<AdRevenue> adRevenues() const;  // in insertion order

    std::string path() const { return path_; }

private:
    // Opens the database file read-write, checks it and builds the schema; on failure returns
    // the SQLite result code with `reason` and `why` set and `*out` null.
    int openFile(sqlite3** out, std::string& reason, int busyMs, Problem& why) const;
    // Switches to an in-memory database holding a copy of `source` (may be null: empty).
    void useMemory(sqlite3* source, Problem why);
    bool prepareStatements(std::string& reason);
    void finalizeStatements();
    void close();
    void report(const std::string& line) const;
    void trace(const char* phase, const std::string& what) const;
    // Runs a write statement and resets it; a failure on the file moves the run to memory
    // and runs the statement there. `what` is for the log.
    bool write(sqlite3_stmt* Store::*slot, const std::function<void(sqlite3_stmt*)>& bind, const std::string& what);
    bool writeOnce(sqlite3_stmt* stmt, const std::function<void(sqlite3_stmt*)>& bind, int& rc);
    void retryIfDue();
    bool carryOver(sqlite3* file, std::string& reason);

    std::string dir_;
    std::string path_;
    LogFn log_;
    sqlite3* db_ = nullptr;
    bool persistent_ = false;
    bool movedAside_ = false;
    bool tracing_ = false;
    int lastErrno_ = 0;  // of the last failed write
    Problem problem_ = Problem::None;
    std::chrono::steady_clock::time_point lastTry_{};

    // What this run changed while kept in memory, for the carry-over to the file.
    std::map<std::string, int> baseline_;  // settings as copied from the file
    std::set<std::string> written_;        // keys set since
    bool cleared_ = false;                 // deleteAll since
    int64_t baseEventMax_ = 0;             // highest event id copied from the file
    int64_t sentUpTo_ = 0;                 // highest id passed to removeEventsUpTo since
    int64_t baseRevenueMax_ = 0;

    sqlite3_stmt* getSetting_ = nullptr;
    sqlite3_stmt* putSetting_ = nullptr;
    sqlite3_stmt* addEvent_ = nullptr;
    sqlite3_stmt* listEvents_ = nullptr;
    sqlite3_stmt* dropEvents_ = nullptr;
    sqlite3_stmt* addRevenue_ = nullptr;
    sqlite3_stmt* listRevenue_ = nullptr;
};

// $XDG_DATA_HOME/trickbox when that is an absolute path, else ~/.local/share/trickbox.
std::string defaultDataDir();

}  // namespace eng
