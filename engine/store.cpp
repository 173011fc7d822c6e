/*
 * Keeps settings, queued events and ad revenue in SQLite through one connection and a set of
 * statements prepared once and reused. The constructor tries the file, then a fresh file after
 * moving a damaged one aside, then an in-memory database, and every attempt goes through open().
 * Writers bind their values and hand the statement to exec(), while readers step it themselves
 * under a Resetter. If even memory fails, the handle and statements stay null, and the data
 * methods return early with defaults or empty results.
 */
#include "engine/store.h"

#include <sqlite3.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace eng {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFileName = "trickbox.db";

// Bumped when the tables change; a future version migrates from the stored value.
constexpr int kSchemaVersion = 1;

// Runs on every open, so each statement has to tolerate tables that already exist. AUTOINCREMENT
// keeps ids from being reused after rows are deleted, which removeEventsUpTo() relies on.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS settings (
    key   TEXT PRIMARY KEY NOT NULL,
    value INTEGER NOT NULL
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS events (
    id     INTEGER PRIMARY KEY AUTOINCREMENT,
    name   TEXT NOT NULL,
    params TEXT NOT NULL,
    time   REAL NOT NULL
);
CREATE TABLE IF NOT EXISTS ad_revenue (
    id        INTEGER PRIMARY KEY AUTOINCREMENT,
    source    TEXT NOT NULL,
    currency  TEXT NOT NULL,
    network   TEXT NOT NULL,
    ad_unit   TEXT NOT NULL,
    placement TEXT NOT NULL,
    format    TEXT NOT NULL,
    revenue   REAL NOT NULL,
    time      REAL NOT NULL
);
)sql";

// Failures that say nothing about the file itself: moving it aside would only hide the
// player's progress.
bool isTransient(int rc) {
    // Extended result codes keep the primary code in the low byte: 517 (SQLITE_BUSY_SNAPSHOT) &
    // 0xff is 5, SQLITE_BUSY.
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_FULL:
    case SQLITE_READONLY:
        return true;
    default:
        return false;
    }
}

void bindText(sqlite3_stmt* s, int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may die before the statement
    // runs. The explicit length preserves embedded zero bytes.
    sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// SQL NULL becomes an empty string. The text is fetched before its byte count, so the count refers
// to the UTF-8 form.
std::string columnText(sqlite3_stmt* s, int index) {
    const unsigned char* p = sqlite3_column_text(s, index);
    return p ? std::string(reinterpret_cast<const char*>(p), sqlite3_column_bytes(s, index)) : std::string();
}

// Resets on scope exit so a read never leaves a statement holding a read transaction open.
struct Resetter {
    sqlite3_stmt* s;
    ~Resetter() {
        sqlite3_reset(s);
        // A reset alone keeps the old bindings; clearing them stops one call's values from
        // carrying over into the next.
        sqlite3_clear_bindings(s);
    }
};

// The first free name of the form <path>.corrupt-<unix time>[-n].
std::string asideName(const std::string& path) {
    std::string base = path + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    std::string name = base;
    std::error_code ec;
    // The "-wal" name must be free as well, because the old log is moved next to the old database.
    // If the base name is taken, the next tries end in "-2", then "-3".
    for (int n = 2; fs::exists(name, ec) || fs::exists(name + "-wal", ec); ++n) name = base + "-" + std::to_string(n);
    return name;
}

}  // namespace

Store::Store(std::string dataDir, LogFn log) : dir_(std::move(dataDir)), log_(std::move(log)) {
    path_ = (fs::path(dir_) / kFileName).string();
    std::error_code ec;
    // An error here is not checked directly: without the folder, open() fails and the missing-file
    // branch below reports it.
    fs::create_directories(dir_, ec);

    std::string reason;
    int rc = open(path_, reason);
    if (rc == SQLITE_OK) {
        persistent_ = true;
        return;
    }

    if (isTransient(rc)) {
        report("store: " + path_ + " cannot be used (" + reason + "); settings are kept for this run only");
    } else if (!fs::exists(path_, ec)) {
        // Nothing to move aside: the folder itself is the problem.
        report("store: " + path_ + " cannot be created (" + reason + "); settings are kept for this run only");
    } else {
        std::string aside = asideName(path_);
        // The database moves before its log, so a failed rename leaves the two together under
        // their original names.
        fs::rename(path_, aside, ec);
        if (ec) {
            report("store: " + path_ + " unreadable (" + reason + ") and cannot be moved aside (" + ec.message() +
                   "); settings are kept for this run only");
        } else {
            // The write-ahead log belongs to the old file; left in place it would be replayed
            // into the fresh database.
            std::error_code walEc;
            if (fs::exists(path_ + "-wal", walEc)) fs::rename(path_ + "-wal", aside + "-wal", walEc);
            // The "-shm" file is only an index of the log, which SQLite rebuilds, so it is deleted
            // instead of kept.
            fs::remove(path_ + "-shm", walEc);
            report("store: " + path_ + " unreadable (" + reason + "), moved aside to " + aside +
                   "; starting from defaults");
            std::string freshReason;
            if (open(path_, freshReason) == SQLITE_OK) {
                persistent_ = true;
                return;
            }
            report("store: " + path_ + " cannot be created (" + freshReason + "); settings are kept for this run only");
        }
    }

    std::string memReason;
    // persistent_ stays false on this path, even when the in-memory database opens.
    if (open(":memory:", memReason) != SQLITE_OK) report("store: no in-memory database either (" + memReason + ")");
}

Store::~Store() { close(); }

int Store::open(const std::string& file, std::string& reason) {
    // Lets the constructor call open() repeatedly without leaking an earlier connection or its
    // statements.
    close();
    int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto fail = [&](int code, const std::string& what) {
        reason = what;
        close();
        // The caller takes SQLITE_OK as success, so a failure carrying that code is turned into
        // SQLITE_ERROR.
        return code == SQLITE_OK ? SQLITE_ERROR : code;
    };
    // SQLite usually hands back a handle even when opening fails, and fail() closes it. The handle
    // is null only if it could not be allocated, hence the sqlite3_errstr fallback.
    if (rc != SQLITE_OK) return fail(rc, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
    sqlite3_extended_result_codes(db_, 1);
    // Waits up to 2000 ms for another connection's lock before giving up with SQLITE_BUSY, which
    // the constructor treats as transient.
    sqlite3_busy_timeout(db_, 2000);

    // The first statement reads the header, so a file that is not a database fails here.
    for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL"}) {
        rc = sqlite3_exec(db_, pragma, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(db_));
    }

    // A sound database yields the single row "ok"; otherwise the rows describe problems, and the
    // first is enough for the reason.
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(db_, "PRAGMA integrity_check", -1, &check, nullptr);
    if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(db_));
    rc = sqlite3_step(check);
    std::string verdict = rc == SQLITE_ROW ? columnText(check, 0) : std::string();
    // Copied before the finalize, since later calls on the connection may replace the message.
    std::string stepError = sqlite3_errmsg(db_);
    sqlite3_finalize(check);
    if (rc != SQLITE_ROW) return fail(rc, stepError);
    if (verdict != "ok") return fail(SQLITE_CORRUPT, "integrity check: " + verdict);

    char* err = nullptr;
    // Tables and version number commit together. If a statement fails midway, fail() closes the
    // connection, which rolls the open transaction back.
    std::string script = "BEGIN;";
    script += kSchema;
    script += "PRAGMA user_version=" + std::to_string(kSchemaVersion) + ";COMMIT;";
    rc = sqlite3_exec(db_, script.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        // The message is copied first because the buffer belongs to SQLite and is freed on the
        // next line.
        std::string what = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        return fail(rc, "schema: " + what);
    }

    struct Prep {
        sqlite3_stmt** slot;
        const char* sql;
    };
    // Each entry ties a statement member to its SQL. A new statement must also be added to the
    // list in close(), or it would outlive its connection's handle.
    const Prep preps[] = {
        {&getSetting_, "SELECT value FROM settings WHERE key = ?1"},
        {&putSetting_, "INSERT INTO settings(key, value) VALUES(?1, ?2) "
                       "ON CONFLICT(key) DO UPDATE SET value = excluded.value"},
        {&addEvent_, "INSERT INTO events(name, params, time) VALUES(?1, ?2, ?3)"},
        {&listEvents_, "SELECT id, name, params, time FROM events ORDER BY id"},
        {&dropEvents_, "DELETE FROM events WHERE id <= ?1"},
        {&addRevenue_, "INSERT INTO ad_revenue(source, currency, network, ad_unit, placement, format, revenue, time) "
                       "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"},
        {&listRevenue_, "SELECT source, currency, network, ad_unit, placement, format, revenue, time "
                        "FROM ad_revenue ORDER BY id"},
    };
    // A table left by something else with the same name but other columns fails here.
    for (const Prep& p : preps) {
        // The persistent flag tells SQLite the statement will be kept for a long time. If one
        // fails to prepare, fail() finalizes those already made.
        rc = sqlite3_prepare_v3(db_, p.sql, -1, SQLITE_PREPARE_PERSISTENT, p.slot, nullptr);
        if (rc != SQLITE_OK) return fail(rc, std::string("schema: ") + sqlite3_errmsg(db_));
    }
    return SQLITE_OK;
}

void Store::close() {
    for (sqlite3_stmt** s : {&getSetting_, &putSetting_, &addEvent_, &listEvents_, &dropEvents_, &addRevenue_,
                             &listRevenue_}) {
        // Finalizing null does nothing, so this also works after a partial open() or a previous
        // close().
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

void Store::report(const std::string& line) const {
    if (log_)
        log_(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

// Expects a statement with its parameters already bound. Outside an explicit transaction the step
// also commits, so SQLITE_DONE means the write went through. The guard resets after report() has
// run, so the error text still belongs to this step.
bool Store::exec(sqlite3_stmt* stmt, const char* what) const {
    Resetter reset{stmt};
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) return true;
    report(std::string("store: ") + what + " failed (" + sqlite3_errmsg(db_) + ")");
    return false;
}

bool Store::hasKey(const std::string& key) const {
    if (!getSetting_) return false;
    Resetter reset{getSetting_};
    bindText(getSetting_, 1, key);
    return sqlite3_step(getSetting_) == SQLITE_ROW;
}

int Store::getInt(const std::string& key, int def) const {
    if (!getSetting_) return def;
    Resetter reset{getSetting_};
    bindText(getSetting_, 1, key);
    // A missing key and a failed read both give def; a stored 0 is returned as 0.
    if (sqlite3_step(getSetting_) != SQLITE_ROW) return def;
    return sqlite3_column_int(getSetting_, 0);
}

void Store::setInt(const std::string& key, int value) {
    if (!putSetting_) return;
    bindText(putSetting_, 1, key);
    sqlite3_bind_int(putSetting_, 2, value);
    // The temporary string lives until the end of the full expression, so the pointer stays valid
    // throughout exec().
    exec(putSetting_, ("saving \"" + key + "\"").c_str());
}

void Store::save() {
    // A passive checkpoint copies what it can into the main file without waiting for readers or
    // writers. Frames it cannot copy stay in the log, still committed.
    if (db_) sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

void Store::deleteAll() {
    if (!db_) return;
    char* err = nullptr;
    // One transaction, so either all three tables are emptied or none is. Event ids keep counting
    // afterwards, so an id read before the clear cannot match a newer event.
    int rc = sqlite3_exec(db_, "BEGIN; DELETE FROM settings; DELETE FROM events; DELETE FROM ad_revenue; COMMIT;",
                          nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        report(std::string("store: clearing failed (") + (err ? err : sqlite3_errstr(rc)) + ")");
        sqlite3_free(err);
        // sqlite3_exec stops at the first error and may leave the transaction open, which would
        // keep later writes from committing. If BEGIN itself failed, this rollback merely returns
        // an ignored error.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void Store::addEvent(const std::string& name, const std::string& paramsJson, double time) {
    if (!addEvent_) return;
    bindText(addEvent_, 1, name);
    bindText(addEvent_, 2, paramsJson);
    sqlite3_bind_double(addEvent_, 3, time);
    exec(addEvent_, ("queueing event \"" + name + "\"").c_str());
}

std::vector<Store::Event> Store::events() const {
    std::vector<Event> out;
    if (!listEvents_) return out;
    Resetter reset{listEvents_};
    while (sqlite3_step(listEvents_) == SQLITE_ROW) {
        out.push_back({sqlite3_column_int64(listEvents_, 0), columnText(listEvents_, 1), columnText(listEvents_, 2),
                       sqlite3_column_double(listEvents_, 3)});
    }
    return out;
}

// Pass the last id obtained from events(): with 4, 5 and 6 read and 7 added since, passing 6
// leaves 7 queued.
void Store::removeEventsUpTo(int64_t id) {
    if (!dropEvents_) return;
    sqlite3_bind_int64(dropEvents_, 1, id);
    exec(dropEvents_, "dropping sent events");
}

void Store::addAdRevenue(const AdRevenue& r) {
    if (!addRevenue_) return;
    // Parameters count from 1 in the order of the INSERT's column list, whereas adRevenues() reads
    // its columns from 0. Changing the columns means updating both methods and both SQL strings.
    bindText(addRevenue_, 1, r.source);
    bindText(addRevenue_, 2, r.currency);
    bindText(addRevenue_, 3, r.network);
    bindText(addRevenue_, 4, r.adUnit);
    bindText(addRevenue_, 5, r.placement);
    bindText(addRevenue_, 6, r.format);
    sqlite3_bind_double(addRevenue_, 7, r.revenue);
    sqlite3_bind_double(addRevenue_, 8, r.time);
    exec(addRevenue_, "recording ad revenue");
}

std::vector<Store::AdRevenue> Store::adRevenues() const {
    std::vector<AdRevenue> out;
    if (!listRevenue_) return out;
    Resetter reset{listRevenue_};
    while (sqlite3_step(listRevenue_) == SQLITE_ROW) {
        AdRevenue r;
        r.source = columnText(listRevenue_, 0);
        r.currency = columnText(listRevenue_, 1);
        r.network = columnText(listRevenue_, 2);
        r.adUnit = columnText(listRevenue_, 3);
        r.placement = columnText(listRevenue_, 4);
        r.format = columnText(listRevenue_, 5);
        r.revenue = sqlite3_column_double(listRevenue_, 6);
        r.time = sqlite3_column_double(listRevenue_, 7);
        out.push_back(std::move(r));
    }
    return out;
}

std::string defaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative value is ignored: XDG_DATA_HOME=data falls through to the home folder.
    if (xdg && xdg[0] == '/') return (fs::path(xdg) / "trickbox").string();
    std::string home;
    if (const char* h = std::getenv("HOME"); h && h[0]) {
        // An unset or empty HOME falls back to the user's passwd entry, then to the current
        // directory, giving "./.local/share/trickbox".
        home = h;
    } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
        home = pw->pw_dir;
    } else {
        home = ".";
    }
    return (fs::path(home) / ".local" / "share" / "trickbox").string();
}

}  // namespace eng
