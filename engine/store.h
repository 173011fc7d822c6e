#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

// The game's persistent store: integer settings, the analytics offline queue and the
// attribution ad-revenue records, in one SQLite database "trickbox.db" in a data folder.
//
// Every write is its own committed transaction (WAL, synchronous=FULL), so a process that is
// killed right after a call returns loses nothing. A database that cannot be read is moved
// aside and replaced with a fresh one, so the game starts from defaults instead of failing.
// Main thread only: the store holds prepared statements and no lock.
class Store {
public:
    using LogFn = std::function<void(const std::string&)>;

    // Creates the folder (like mkdir -p) if needed. `log` gets the store's own problem reports,
    // one line each; the default writes them to stderr.
    explicit Store(std::string dataDir, LogFn log = {});
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // True when writes reach the database file. False only when not even a fresh database could
    // be made there (or the file is held by another process); the store then keeps values in
    // memory for this run, so callers never need to check.
    bool ok() const { return persistent_; }

    // Integer settings
    bool hasKey(const std::string& key) const;
    int getInt(const std::string& key, int def) const;
    void setInt(const std::string& key, int value);  // durable on return
    void save();                                      // flush point: checkpoints the WAL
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
    // Opens `file` (":memory:" allowed), configures it and builds the schema and statements.
    // On failure closes everything and returns the SQLite result code, with `reason` set.
    int open(const std::string& file, std::string& reason);
    void close();
    void report(const std::string& line) const;
    bool exec(sqlite3_stmt* stmt, const char* what) const;  // runs a write statement and resets it

    std::string dir_;
    std::string path_;
    LogFn log_;
    sqlite3* db_ = nullptr;
    bool persistent_ = false;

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
