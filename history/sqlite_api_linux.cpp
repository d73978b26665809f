// SPDX-License-Identifier: MIT
#include <sqlite3.h>

#include <type_traits>

#include "history/sqlite_api.h"

namespace tavrin::history {

// The table's copies of SQLite's constants, held to its header where it is at
// hand: Windows loads the library without one, and trusts these.
static_assert(std::is_same_v<SqliteInt64, sqlite3_int64>);
static_assert(kSqliteOk == SQLITE_OK);
static_assert(kSqliteBusy == SQLITE_BUSY);
static_assert(kSqliteCorrupt == SQLITE_CORRUPT);
static_assert(kSqliteNotADatabase == SQLITE_NOTADB);
static_assert(kSqliteRow == SQLITE_ROW);
static_assert(kSqliteDone == SQLITE_DONE);
static_assert(kSqliteNull == SQLITE_NULL);
static_assert(kSqliteOpenReadOnly == SQLITE_OPEN_READONLY);
static_assert(kSqliteOpenReadWrite == SQLITE_OPEN_READWRITE);
static_assert(kSqliteOpenCreate == SQLITE_OPEN_CREATE);
static_assert(kSqliteOpenFullMutex == SQLITE_OPEN_FULLMUTEX);

const SqliteApi* LoadSqlite(std::string&) {
    static const SqliteApi api{
        sqlite3_open_v2,    sqlite3_close_v2,    sqlite3_exec,         sqlite3_prepare_v2,
        sqlite3_step,       sqlite3_reset,       sqlite3_finalize,     sqlite3_bind_text,
        sqlite3_bind_int64, sqlite3_bind_null,   sqlite3_column_text,  sqlite3_column_bytes,
        sqlite3_column_int64, sqlite3_column_type, sqlite3_busy_timeout, sqlite3_errmsg,
        sqlite3_extended_errcode, sqlite3_free,
    };
    return &api;
}

}  // namespace tavrin::history
