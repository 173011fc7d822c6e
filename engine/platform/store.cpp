/*
 * Keeps settings, queued events and ad revenue in an SQLite file, and falls back to an in-memory
 * database when the file cannot be used. While in memory, the store tracks what this run changed
 * against a baseline, and writes periodically try the file again; on success carryOver() merges
 * the changes in one transaction and the file takes over. A damaged file is renamed and replaced,
 * while a file with unknown tables is left alone. Calls go through db_ and its prepared
 * statements, so whatever swaps db_ must finalize and prepare them again.
 */
#include "engine/platform/store.h"

#include <sqlite3.h>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <system_error>

namespace eng {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFileName = "trickbox.db";

// Bumped when the tables change; a future version migrates from the stored value.
constexpr int kSchemaVersion = 1;

// IF NOT EXISTS lets this run on each open. AUTOINCREMENT never reuses an id, even after rows are
// deleted, which the id comparisons in removeEventsUpTo() and carryOver() depend on.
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

// How long SQLite waits for another process's lock at startup and in normal writes before it gives
// up.
constexpr int kBusyMs = 2000;
// A retry in the middle of play must not stall a frame for long.
constexpr int kRetryBusyMs = 100;
// The least time between two automatic attempts to get back to the file.
constexpr auto kRetryEvery = std::chrono::seconds(3);

// The only verdicts that say the file itself is bad.
bool isDamage(int rc) {
    // Extended codes keep the primary code in the low byte: 267 (SQLITE_CORRUPT_VTAB) masks to 11,
    // SQLITE_CORRUPT.
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Errors of the disk, the lock or the file's permissions: worth keeping the run in memory for.
bool isTrouble(int rc) {
    // Codes outside this list, such as a constraint failure, concern the statement and not the
    // file, so moving to memory would not help.
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_NOMEM:
        return true;
    default:
        return false;
    }
}

Store::Problem problemFor(int rc, int sysErrno, const std::string& dir) {
    // A full disk often reaches SQLite as a plain I/O error; the OS error tells, when SQLite
    // kept it, else the free space does.
    if (sysErrno == ENOSPC || sysErrno == EDQUOT || sysErrno == EFBIG) return Store::Problem::DiskFull;
    std::error_code ec;
    // If fs::space fails, ec is set and the free space is not trusted; the cause is then judged by
    // the codes below.
    if ((rc & 0xff) == SQLITE_IOERR && sysErrno == 0 && fs::space(dir, ec).available < 64 * 1024 && !ec)
        return Store::Problem::DiskFull;
    if (sysErrno == EACCES || sysErrno == EPERM || sysErrno == EROFS) return Store::Problem::ReadOnly;
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Store::Problem::Busy;
    case SQLITE_FULL:
        return Store::Problem::DiskFull;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
        return Store::Problem::ReadOnly;
    default:
        return Store::Problem::WriteFailed;
    }
}

// SQLITE_TRANSIENT makes SQLite copy the text, so callers may pass temporaries, as carryOver()
// does.
void bindText(sqlite3_stmt* s, int index, const std::string& text) {
    sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// NULL becomes an empty string. The length comes from SQLite, so text with embedded zero bytes is
// kept whole.
std::string columnText(sqlite3_stmt* s, int index) {
    const unsigned char* p = sqlite3_column_text(s, index);
    return p ? std::string(reinterpret_cast<const char*>(p), sqlite3_column_bytes(s, index)) : std::string();
}

// Resets on scope exit so a read never leaves a statement holding a read transaction open.
struct Resetter {
    sqlite3_stmt* s;
    ~Resetter() {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
};

// A one-off statement, finalized on scope exit.
struct Stmt {
    sqlite3_stmt* s = nullptr;
    // A failed prepare leaves s null. Callers test the object before use, and finalizing null does
    // nothing.
    Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
    ~Stmt() { sqlite3_finalize(s); }
    explicit operator bool() const { return s != nullptr; }
};

// Runs one or more statements and returns the SQLite code. reason is written only on failure, so
// an earlier text survives a success.
int execSql(sqlite3* db, const std::string& sql, std::string& reason) {
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) reason = err ? err : sqlite3_errstr(rc);
    sqlite3_free(err);
    return rc;
}

// Works on whichever database is passed, since carryOver() compares the file with the copy in
// memory. A missing key and a failed read both give nullopt.
std::optional<int> readSetting(sqlite3* db, const std::string& key) {
    Stmt q(db, "SELECT value FROM settings WHERE key = ?1");
    if (!q) return std::nullopt;
    bindText(q.s, 1, key);
    if (sqlite3_step(q.s) != SQLITE_ROW) return std::nullopt;
    return sqlite3_column_int(q.s, 0);
}

int64_t maxId(sqlite3* db, const char* sql) {
    Stmt q(db, sql);
    return q && sqlite3_step(q.s) == SQLITE_ROW ? sqlite3_column_int64(q.s, 0) : 0;
}

// A path as the file name of an SQLite URI: '?', '#' and '%' would end or escape it.
std::string uriPath(const std::string& path) {
    std::string out = "file:";
    for (char c : path) {
        if (c == '?' || c == '#' || c == '%') {
            char hex[4];
            // Writes a percent sign and two hex digits: "a?b" comes out as "file:a%3Fb". Four
            // bytes hold that and the terminator.
            std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

// Inserts or overwrites. Shared by the prepared statement behind setInt() and by carryOver().
constexpr const char* kSetSetting =
    "INSERT INTO settings(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value";

// In the order of the statement slots prepared in prepareStatements().
constexpr const char* kStatements[] = {
    "SELECT value FROM settings WHERE key = ?1",
    kSetSetting,
    "INSERT INTO events(name, params, time) VALUES(?1, ?2, ?3)",
    "SELECT id, name, params, time FROM events ORDER BY id",
    "DELETE FROM events WHERE id <= ?1",
    "INSERT INTO ad_revenue(source, currency, network, ad_unit, placement, format, revenue, time) "
    "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
    "SELECT source, currency, network, ad_unit, placement, format, revenue, time FROM ad_revenue ORDER BY id",
};

// openFile's verdict on a database whose tables are not the game's.
constexpr int kForeignTables = SQLITE_ERROR | (100 << 8);

// The first free name of the form <path>.corrupt-<unix time>[-n].
std::string asideName(const std::string& path) {
    std::string base = path + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    std::string name = base;
    std::error_code ec;
    // The first clash gets "-2", the next "-3". The log's name is checked too, because the log
    // moves along under the same suffix.
    for (int n = 2; fs::exists(name, ec) || fs::exists(name + "-wal", ec); ++n) name = base + "-" + std::to_string(n);
    return name;
}

}  // namespace

// Tries the file first and sorts a failure into cases: unknown tables, no file at all, a damaged
// file, or a file that exists but cannot be written now. The order matters, since only damage may
// lead to renaming the file. In the cases that do not end with a usable file, useMemory() takes
// over.
Store::Store(std::string dataDir, LogFn log) : dir_(std::move(dataDir)), log_(std::move(log)) {
    path_ = (fs::path(dir_) / kFileName).string();
    const char* tracing = std::getenv("TRICKBOX_STORE_TRACE");
    // Any non-empty value turns tracing on.
    tracing_ = tracing && tracing[0];
    std::error_code ec;
    // An error here is not handled on its own, since openFile() then fails and the cause is worked
    // out below.
    fs::create_directories(dir_, ec);

    std::string reason;
    Problem why = Problem::None;
    sqlite3* file = nullptr;
    int rc = openFile(&file, reason, kBusyMs, why);
    if (rc == SQLITE_OK) {
        db_ = file;
        if (prepareStatements(reason)) {
            persistent_ = true;
            return;
        }
        // Tables our statements cannot be prepared against are treated like the ones openFile()
        // rejects.
        close();
        rc = kForeignTables;
    }
    if (rc == kForeignTables) {
        // Something else's tables under our name: not damage, and not ours to delete.
        report("store: " + path_ + " holds tables the game does not know (" + reason +
               "); the file is left as it is and settings are kept for this run only");
        useMemory(nullptr, Problem::WriteFailed);
        return;
    }

    if (!fs::exists(path_, ec)) {
        // Nothing to keep or move aside: the folder itself is the problem.
        report("store: " + path_ + " cannot be created (" + reason + "); settings are kept for this run only");
        // With the folder present, the cause found by openFile() stands; otherwise the folder
        // itself is reported.
        useMemory(nullptr, fs::is_directory(dir_, ec) ? why : Problem::NoFolder);
        return;
    }

    // Moves the bad file aside instead of deleting it, then starts a fresh one. If the rename
    // fails, the file stays where it is and the run lives in memory.
    if (isDamage(rc)) {
        std::string aside = asideName(path_);
        fs::rename(path_, aside, ec);
        if (ec) {
            report("store: " + path_ + " unreadable (" + reason + ") and cannot be moved aside (" + ec.message() +
                   "); settings are kept for this run only");
            useMemory(nullptr, Problem::WriteFailed);
            return;
        }
        // The write-ahead log belongs to the old file; left in place it would be replayed
        // into the fresh database.
        std::error_code walEc;
        if (fs::exists(path_ + "-wal", walEc)) fs::rename(path_ + "-wal", aside + "-wal", walEc);
        fs::remove(path_ + "-shm", walEc);
        movedAside_ = true;
        report("store: " + path_ + " unreadable (" + reason + "), moved aside to " + aside + "; starting from defaults");
        std::string freshReason;
        if (openFile(&file, freshReason, kBusyMs, why) == SQLITE_OK) {
            db_ = file;
            if (prepareStatements(freshReason)) {
                persistent_ = true;
                return;
            }
        }
        report("store: " + path_ + " cannot be created (" + freshReason + "); settings are kept for this run only");
        useMemory(nullptr, why);
        return;
    }

    // The file stays as it is. Show what it holds if it can be read at all.
    sqlite3* ro = nullptr;
    for (const std::string& name : {path_, uriPath(path_) + "?immutable=1"}) {
        // The first try is an ordinary read-only open. The second sets immutable, which makes
        // SQLite skip locks and the write-ahead log, so it can work where the helper files cannot
        // be created; changes still in the log are then not seen.
        if (sqlite3_open_v2(name.c_str(), &ro, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(ro, kBusyMs);
            std::string readReason;
            // Opening does not read the file, so a small query shows whether it can really be
            // read.
            if (execSql(ro, "SELECT count(*) FROM settings", readReason) == SQLITE_OK) break;
        }
        sqlite3_close_v2(ro);
        // Null again after a failed try, so a non-null ro after the loop means a readable file.
        ro = nullptr;
    }
    std::string head = "store: " + path_;
    if (!ro) {
        report(head + " cannot be opened (" + reason + "); the file is left as it is and settings are kept for this run only");
    } else if (why == Problem::Busy) {
        report(head + " is held by another process (" + reason +
               "); showing what it holds, keeping this run's changes in memory and trying it again later");
    } else if (why == Problem::ReadOnly) {
        report(head + " is read-only (" + reason + "); showing what it holds, nothing new is saved to it");
    } else if (why == Problem::DiskFull) {
        report(head + " cannot be written, the disk is full (" + reason +
               "); showing what it holds, keeping this run's changes in memory and trying it again later");
    } else {
        report(head + " cannot be written (" + reason +
               "); showing what it holds, keeping this run's changes in memory and trying it again later");
    }
    // useMemory() copies from ro but does not close it, so that is done here. With ro null the run
    // starts empty.
    useMemory(ro, why);
    if (ro) sqlite3_close_v2(ro);
}

Store::~Store() { close(); }

// Opens, checks and prepares the file. On success the caller owns the handle in out; on failure
// out is null, the handle is closed, and reason and why are filled in.
int Store::openFile(sqlite3** out, std::string& reason, int busyMs, Problem& why) const {
    *out = nullptr;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The message arrives as a copy made before the ROLLBACK, which would replace SQLite's own
    // text. The system error is likewise read before anything else touches the handle. The
    // ROLLBACK matters once BEGIN has run, and its error is ignored otherwise.
    auto fail = [&](int code, const std::string& what) {
        reason = what;
        int sysErrno = db ? sqlite3_system_errno(db) : 0;
        if (db) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close_v2(db);
        }
        code = code == SQLITE_OK ? SQLITE_ERROR : code;
        why = problemFor(code, sysErrno, dir_);
        return code;
    };
    if (rc != SQLITE_OK) return fail(rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    // Needed so that later failures carry their detailed codes; the checks above mask them down to
    // the primary code.
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, busyMs);

    // The first statement reads the header, so a file that is not a database fails here.
    for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL"}) {
        // WAL lets readers go on while another process writes. FULL syncs the log on each commit,
        // so a committed setting outlives a power cut.
        rc = sqlite3_exec(db, pragma, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(db));
    }

    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
    if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(db));
    rc = sqlite3_step(check);
    // A sound database gives the single row "ok". Anything else is the first problem found, and is
    // passed on as SQLITE_CORRUPT so the constructor treats the file as damaged.
    std::string verdict = rc == SQLITE_ROW ? columnText(check, 0) : std::string();
    // Copied now, since finalizing may change the handle's message.
    std::string stepError = sqlite3_errmsg(db);
    sqlite3_finalize(check);
    if (rc != SQLITE_ROW) return fail(rc, stepError);
    if (verdict != "ok") return fail(SQLITE_CORRUPT, "integrity check: " + verdict);

    // SQLite may open a write-protected file read-only and still report success, so this has to be
    // asked separately.
    if (sqlite3_db_readonly(db, "main") == 1) return fail(SQLITE_READONLY, "the file may only be read");

    // IMMEDIATE takes the write lock up front, so a second copy of the game waits for the
    // first one's write instead of failing at once when its read turns into a write.
    trace("begin", "schema");
    std::string err;
    rc = execSql(db, "BEGIN IMMEDIATE", err);
    if (rc == SQLITE_OK) rc = execSql(db, kSchema, err);
    if (rc != SQLITE_OK) return fail(rc, "schema: " + err);
    // Tables of the same names with other columns: leave them as they were found.
    for (const char* sql : kStatements) {
        sqlite3_stmt* probe = nullptr;
        // Preparing compiles the statement against the real tables without running it, so a
        // missing column shows up here.
        rc = sqlite3_prepare_v2(db, sql, -1, &probe, nullptr);
        sqlite3_finalize(probe);
        // The transaction is still open, so the rollback in fail() also undoes any table the
        // schema step just created.
        if (rc != SQLITE_OK) return fail(kForeignTables, std::string("schema: ") + sqlite3_errmsg(db));
    }
    // The version is set in the same transaction as the tables, so neither is stored without the
    // other.
    rc = execSql(db, "PRAGMA user_version=" + std::to_string(kSchemaVersion) + ";COMMIT;", err);
    if (rc != SQLITE_OK) return fail(rc, "schema: " + err);
    trace("done", "schema");
    *out = db;
    return SQLITE_OK;
}

// Switches the store to a database in memory, filled from source if given, and starts change
// tracking afresh. source may be db_ itself; any other source stays open and belongs to the
// caller. If even an empty database cannot be made, db_ ends up null, reads give defaults and
// writes fail.
void Store::useMemory(sqlite3* source, Problem why) {
    // Returns a new in-memory database holding a full copy of from, or empty tables if from is
    // null. A partial copy is closed and null is returned.
    auto fresh = [](sqlite3* from) -> sqlite3* {
        sqlite3* mem = nullptr;
        if (sqlite3_open_v2(":memory:", &mem, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(mem);
            return nullptr;
        }
        if (from) {
            sqlite3_backup* b = sqlite3_backup_init(mem, "main", from, "main");
            // A page count of -1 copies the whole database in one call.
            int rc = b ? sqlite3_backup_step(b, -1) : SQLITE_ERROR;
            sqlite3_backup_finish(b);
            if (rc != SQLITE_DONE) {
                sqlite3_close_v2(mem);
                return nullptr;
            }
        }
        std::string reason;
        // Run on copies too, so a source that lacks some of the tables still ends up with all
        // three.
        if (execSql(mem, kSchema, reason) != SQLITE_OK) {
            sqlite3_close_v2(mem);
            return nullptr;
        }
        return mem;
    };
    // The copy has to be made before close(), because source may be the db_ that close() shuts.
    sqlite3* mem = source ? fresh(source) : nullptr;
    close();
    persistent_ = false;
    // A store in memory must have some problem to show, so None is replaced by a general one.
    problem_ = why == Problem::None ? Problem::WriteFailed : why;
    lastTry_ = std::chrono::steady_clock::now();
    // These record changes made since the copy was taken, so they start empty with each new copy.
    written_.clear();
    cleared_ = false;
    sentUpTo_ = 0;
    std::string reason;
    db_ = mem;
    if (!db_ || !prepareStatements(reason)) {
        // A copy whose tables are not ours is no use; an empty run is.
        close();
        db_ = fresh(nullptr);
        if (!db_ || !prepareStatements(reason)) {
            report("store: no in-memory database either (" + reason + ")");
            close();
        }
    }
    // Snapshot of what was copied. carryOver() uses the values to see whether the file has changed
    // since, and the highest ids to tell this run's rows from copied ones.
    baseline_.clear();
    baseEventMax_ = baseRevenueMax_ = 0;
    if (!db_) return;
    Stmt all(db_, "SELECT key, value FROM settings");
    while (all && sqlite3_step(all.s) == SQLITE_ROW) baseline_[columnText(all.s, 0)] = sqlite3_column_int(all.s, 1);
    baseEventMax_ = maxId(db_, "SELECT coalesce(max(id), 0) FROM events");
    baseRevenueMax_ = maxId(db_, "SELECT coalesce(max(id), 0) FROM ad_revenue");
}

// Fills the slots from kStatements by position, so both lists must keep the same order; the
// assertion checks just their length. On failure no slot is left prepared.
bool Store::prepareStatements(std::string& reason) {
    sqlite3_stmt** slots[] = {&getSetting_, &putSetting_, &addEvent_, &listEvents_, &dropEvents_, &addRevenue_,
                              &listRevenue_};
    static_assert(std::size(slots) == std::size(kStatements));
    for (size_t i = 0; i < std::size(slots); ++i) {
        // The PERSISTENT flag tells SQLite that the statement will be kept and reused for a long
        // time.
        if (sqlite3_prepare_v3(db_, kStatements[i], -1, SQLITE_PREPARE_PERSISTENT, slots[i], nullptr) != SQLITE_OK) {
            reason = sqlite3_errmsg(db_);
            finalizeStatements();
            return false;
        }
    }
    return true;
}

// Nulls each slot, since a null statement is how the read methods and writeOnce() know there is no
// database.
void Store::finalizeStatements() {
    for (sqlite3_stmt** s : {&getSetting_, &putSetting_, &addEvent_, &listEvents_, &dropEvents_, &addRevenue_,
                             &listRevenue_}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
}

// Statements go first; sqlite3_close_v2 would otherwise keep the connection alive until the last
// one is finalized. Calling it twice does no harm.
void Store::close() {
    finalizeStatements();
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

void Store::report(const std::string& line) const {
    if (log_)
        log_(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

void Store::trace(const char* phase, const std::string& what) const {
    if (tracing_) std::fprintf(stderr, "store-trace: %s %s\n", phase, what.c_str());
}

// Binds and runs a statement once. rc gets the result code, and lastErrno_ the system error behind
// a failure, read before the statement is reset so problemFor() can use it.
bool Store::writeOnce(sqlite3_stmt* stmt, const std::function<void(sqlite3_stmt*)>& bind, int& rc) {
    if (!stmt) {
        rc = SQLITE_MISUSE;
        return false;
    }
    Resetter reset{stmt};
    bind(stmt);
    rc = sqlite3_step(stmt);
    lastErrno_ = rc == SQLITE_DONE ? 0 : sqlite3_system_errno(db_);
    return rc == SQLITE_DONE;
}

// The common path for single-statement writes. It takes a pointer to the member and not the
// statement itself, because retryIfDue() and useMemory() replace the statements; reading the slot
// again gives the one that belongs to the current db_.
bool Store::write(sqlite3_stmt* Store::*slot, const std::function<void(sqlite3_stmt*)>& bind, const std::string& what) {
    retryIfDue();
    if (!db_) return false;
    trace("begin", what);
    int rc = SQLITE_OK;
    if (writeOnce(this->*slot, bind, rc)) {
        // "done" means the write is in the file, "kept" that it is held in memory for now.
        trace(persistent_ ? "done" : "kept", what);
        return true;
    }
    std::string error = sqlite3_errmsg(db_);
    if (persistent_ && isTrouble(rc)) {
        // The file stopped taking writes mid-run: keep playing from a copy of it in memory.
        report("store: " + what + " failed (" + error + "); keeping this run's changes in memory and trying " + path_ +
               " again later");
        useMemory(db_, problemFor(rc, lastErrno_, dir_));
        // The same write is repeated on the copy, so the value that hit the error is not lost.
        if (db_ && writeOnce(this->*slot, bind, rc)) {
            trace("kept", what);
            return true;
        }
        if (db_) error = sqlite3_errmsg(db_);
    }
    report("store: " + what + " failed (" + error + ")");
    return false;
}

// Tries to move from memory back to the file, at most once per interval. db_ is replaced only
// after carryOver() has committed, so a failure before that leaves the run on its copy.
void Store::retryIfDue() {
    if (persistent_ || std::chrono::steady_clock::now() - lastTry_ < kRetryEvery) return;
    lastTry_ = std::chrono::steady_clock::now();
    std::error_code ec;
    fs::create_directories(dir_, ec);
    sqlite3* file = nullptr;
    std::string reason;
    Problem why = Problem::None;
    // Uses the short wait, since this can run inside an ordinary write during play.
    if (openFile(&file, reason, kRetryBusyMs, why) != SQLITE_OK) {
        problem_ = why;
        return;
    }
    if (!carryOver(file, reason)) {
        // carryOver() has rolled back and the tracking sets are untouched, so the next attempt
        // starts from the same changes.
        sqlite3_close_v2(file);
        return;
    }
    // Back to the normal wait, now that this handle is to serve the regular writes.
    sqlite3_busy_timeout(file, kBusyMs);
    sqlite3* mem = db_;
    finalizeStatements();
    db_ = file;
    if (!prepareStatements(reason)) {
        // Cannot happen for a file openFile accepted; stay on the copy rather than lose it.
        sqlite3_close_v2(file);
        db_ = mem;
        prepareStatements(reason);
        return;
    }
    sqlite3_close_v2(mem);
    persistent_ = true;
    problem_ = Problem::None;
    report("store: " + path_ + " can be written again; this run's changes are saved to it");
}

bool Store::retry() {
    if (persistent_) return true;
    // Moves the last attempt back to the clock's epoch, so an explicit request is not held up by
    // the interval.
    lastTry_ = {};
    retryIfDue();
    return persistent_;
}

// Writes what this run changed in memory to the file, in one transaction. A key the file
// changed meanwhile (another copy of the game) keeps the higher value: progress only rises.
bool Store::carryOver(sqlite3* file, std::string& reason) {
    trace("begin", "carry-over");
    auto failed = [&](const std::string& what) {
        reason = what;
        sqlite3_exec(file, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    };
    std::string err;
    if (execSql(file, "BEGIN IMMEDIATE", err) != SQLITE_OK) return failed(err);
    // The player's data was cleared while in memory, so the file's rows must go before anything
    // newer is written.
    if (cleared_ && execSql(file, "DELETE FROM settings; DELETE FROM events; DELETE FROM ad_revenue", err) != SQLITE_OK)
        return failed(err);
    {
        Stmt put(file, kSetSetting);
        if (!put) return failed(sqlite3_errmsg(file));
        for (const std::string& key : written_) {
            // Just the keys are tracked; the value is read here, so a key set several times
            // carries its latest value.
            std::optional<int> mine = db_ ? readSetting(db_, key) : std::nullopt;
            if (!mine) continue;
            int value = *mine;
            if (!cleared_) {
                std::optional<int> theirs = readSetting(file, key);
                auto base = baseline_.find(key);
                std::optional<int> seen = base == baseline_.end() ? std::nullopt : std::optional<int>(base->second);
                // Only a value that differs from the baseline counts as changed by another
                // process. With baseline 5, file 9 and ours 7, 9 is kept; if the file still holds
                // 5 and ours is 3, 3 is written. A key new to the file since the copy also counts
                // as changed.
                if (theirs && theirs != seen) value = std::max(value, *theirs);
            }
            // A stepped statement has to be reset before it can be bound again.
            sqlite3_reset(put.s);
            bindText(put.s, 1, key);
            sqlite3_bind_int(put.s, 2, value);
            if (sqlite3_step(put.s) != SQLITE_DONE) return failed(sqlite3_errmsg(file));
        }
    }
    if (!cleared_ && sentUpTo_ > 0) {
        Stmt drop(file, "DELETE FROM events WHERE id <= ?1");
        if (!drop) return failed(sqlite3_errmsg(file));
        // Ids above the baseline were given out in memory, and in the file they may belong to
        // another process's events. With a baseline of 10 and events sent up to 14, only ids up to
        // 10 are deleted.
        sqlite3_bind_int64(drop.s, 1, std::min(sentUpTo_, baseEventMax_));
        if (sqlite3_step(drop.s) != SQLITE_DONE) return failed(sqlite3_errmsg(file));
    }
    if (db_) {
        // New rows only: the ones copied from the file are there already.
        Stmt events(db_, "SELECT name, params, time FROM events WHERE id > ?1 ORDER BY id");
        Stmt putEvent(file, "INSERT INTO events(name, params, time) VALUES(?1, ?2, ?3)");
        if (!events || !putEvent) return failed(sqlite3_errmsg(file));
        // Events queued and already sent while in memory are gone from the copy, so they are not
        // written. The id is not carried over either; the file assigns its own.
        sqlite3_bind_int64(events.s, 1, baseEventMax_);
        while (sqlite3_step(events.s) == SQLITE_ROW) {
            sqlite3_reset(putEvent.s);
            bindText(putEvent.s, 1, columnText(events.s, 0));
            bindText(putEvent.s, 2, columnText(events.s, 1));
            sqlite3_bind_double(putEvent.s, 3, sqlite3_column_double(events.s, 2));
            if (sqlite3_step(putEvent.s) != SQLITE_DONE) return failed(sqlite3_errmsg(file));
        }
        Stmt revenue(db_, "SELECT source, currency, network, ad_unit, placement, format, revenue, time "
                          "FROM ad_revenue WHERE id > ?1 ORDER BY id");
        Stmt putRevenue(file, "INSERT INTO ad_revenue(source, currency, network, ad_unit, placement, format, revenue, "
                              "time) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        if (!revenue || !putRevenue) return failed(sqlite3_errmsg(file));
        sqlite3_bind_int64(revenue.s, 1, baseRevenueMax_);
        while (sqlite3_step(revenue.s) == SQLITE_ROW) {
            sqlite3_reset(putRevenue.s);
            // Columns are counted from 0 and parameters from 1, hence c + 1.
            for (int c = 0; c < 6; ++c) bindText(putRevenue.s, c + 1, columnText(revenue.s, c));
            sqlite3_bind_double(putRevenue.s, 7, sqlite3_column_double(revenue.s, 6));
            sqlite3_bind_double(putRevenue.s, 8, sqlite3_column_double(revenue.s, 7));
            if (sqlite3_step(putRevenue.s) != SQLITE_DONE) return failed(sqlite3_errmsg(file));
        }
    }
    // Until this succeeds the file shows none of the changes, so a failed carry-over can be
    // repeated without adding rows twice.
    if (execSql(file, "COMMIT", err) != SQLITE_OK) return failed(err);
    trace("done", "carry-over");
    return true;
}

// False when there is no database, as for a missing key.
bool Store::hasKey(const std::string& key) const {
    if (!getSetting_) return false;
    Resetter reset{getSetting_};
    bindText(getSetting_, 1, key);
    return sqlite3_step(getSetting_) == SQLITE_ROW;
}

// def covers a missing key, a failed read and a store without a database. Reads use the current
// db_ and never trigger a retry.
int Store::getInt(const std::string& key, int def) const {
    if (!getSetting_) return def;
    Resetter reset{getSetting_};
    bindText(getSetting_, 1, key);
    if (sqlite3_step(getSetting_) != SQLITE_ROW) return def;
    return sqlite3_column_int(getSetting_, 0);
}

// Committed at once by SQLite, without waiting for save(). A failure is reported through the log
// and not returned.
void Store::setInt(const std::string& key, int value) {
    bool done = write(
        &Store::putSetting_,
        [&](sqlite3_stmt* s) {
            bindText(s, 1, key);
            sqlite3_bind_int(s, 2, value);
        },
        "saving \"" + key + "\"=" + std::to_string(value));
    // Tracked only while in memory. The check comes after the write, which may itself have changed
    // where the store lives.
    if (done && !persistent_) written_.insert(key);
}

// Settings are already committed by setInt(), so in the normal case this just folds the
// write-ahead log into the main file. PASSIVE does as much as it can without waiting for other
// users. In memory, it first tries to get back to the file.
void Store::save() {
    if (!persistent_) retry();
    if (db_ && persistent_) sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

// Empties all three tables in one transaction, so a failure leaves them as they were. It follows
// the same path as write(): on trouble with the file it moves to memory and clears the copy there.
void Store::deleteAll() {
    retryIfDue();
    if (!db_) return;
    constexpr const char* kClear =
        "BEGIN IMMEDIATE; DELETE FROM settings; DELETE FROM events; DELETE FROM ad_revenue; COMMIT;";
    trace("begin", "clearing");
    std::string err;
    int rc = execSql(db_, kClear, err);
    if (rc != SQLITE_OK) {
        // If a DELETE failed, the transaction is still open and would block the next BEGIN.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        if (persistent_ && isTrouble(rc)) {
            report("store: clearing failed (" + err + "); keeping this run's changes in memory and trying " + path_ +
                   " again later");
            useMemory(db_, problemFor(rc, sqlite3_system_errno(db_), dir_));
            rc = db_ ? execSql(db_, kClear, err) : SQLITE_ERROR;
        }
        if (rc != SQLITE_OK) {
            report("store: clearing failed (" + err + ")");
            if (db_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return;
        }
    }
    trace(persistent_ ? "done" : "kept", "clearing");
    if (!persistent_) {
        // Remembered so carryOver() empties the file too. Keys written before the clearing no
        // longer count; those set afterwards are gathered anew.
        cleared_ = true;
        written_.clear();
    }
}

void Store::addEvent(const std::string& name, const std::string& paramsJson, double time) {
    write(
        &Store::addEvent_,
        [&](sqlite3_stmt* s) {
            bindText(s, 1, name);
            bindText(s, 2, paramsJson);
            sqlite3_bind_double(s, 3, time);
        },
        "queueing event \"" + name + "\"");
}

// Ordered by id, so the id of the last event handled can be passed to removeEventsUpTo().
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

// Deletes by id and not by count, so events added after the list was read stay queued.
void Store::removeEventsUpTo(int64_t id) {
    bool done = write(&Store::dropEvents_, [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, id); }, "dropping sent events");
    // The highest id is remembered so carryOver() can drop the copied events from the file as
    // well.
    if (done && !persistent_) sentUpTo_ = std::max(sentUpTo_, id);
}

void Store::addAdRevenue(const AdRevenue& r) {
    write(
        &Store::addRevenue_,
        [&](sqlite3_stmt* s) {
            bindText(s, 1, r.source);
            bindText(s, 2, r.currency);
            bindText(s, 3, r.network);
            bindText(s, 4, r.adUnit);
            bindText(s, 5, r.placement);
            bindText(s, 6, r.format);
            sqlite3_bind_double(s, 7, r.revenue);
            sqlite3_bind_double(s, 8, r.time);
        },
        "recording ad revenue");
}

// Oldest first. The column numbers follow the SELECT in kStatements, so a change there must be
// matched here.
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

// An absolute XDG_DATA_HOME wins: "/data" gives "/data/trickbox". A relative one is ignored, as
// the XDG convention asks. Otherwise the home folder comes from HOME, then the password database,
// then the current folder, with ".local/share/trickbox" added.
std::string defaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return (fs::path(xdg) / "trickbox").string();
    std::string home;
    if (const char* h = std::getenv("HOME"); h && h[0]) {
        home = h;
    } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
        home = pw->pw_dir;
    } else {
        home = ".";
    }
    return (fs::path(home) / ".local" / "share" / "trickbox").string();
}

}  // namespace eng
