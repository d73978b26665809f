// SPDX-License-Identifier: MIT
#pragma once
// The few SQLite calls the store makes, as a table of functions. Linux fills
// it with libsqlite3's own functions; Windows loads them from the system's
// winsqlite3.dll at run time (SQLite is no MinGW package of the build), so
// the store has one code path either way.

#include <string>

// SQLite's own opaque types, as its header declares them.
struct sqlite3;
struct sqlite3_stmt;

namespace tavrin::history {

// SQLite's 64-bit integer, as its header spells it.
using SqliteInt64 = long long;

// SQLite's result codes and flags the store looks at (fixed by its file format and API).
inline constexpr int kSqliteOk = 0;
inline constexpr int kSqliteBusy = 5;
inline constexpr int kSqliteCorrupt = 11;
inline constexpr int kSqliteNotADatabase = 26;
inline constexpr int kSqliteRow = 100;
inline constexpr int kSqliteDone = 101;
inline constexpr int kSqliteNull = 5;  // a column's type
inline constexpr int kSqliteOpenReadOnly = 0x01;
inline constexpr int kSqliteOpenReadWrite = 0x02;
inline constexpr int kSqliteOpenCreate = 0x04;
inline constexpr int kSqliteOpenFullMutex = 0x10000;

struct SqliteApi {
    int (*open_v2)(const char* filename, sqlite3** db, int flags, const char* vfs);
    int (*close_v2)(sqlite3* db);
    int (*exec)(sqlite3* db, const char* sql, int (*callback)(void*, int, char**, char**), void* arg,
                char** error);
    int (*prepare_v2)(sqlite3* db, const char* sql, int bytes, sqlite3_stmt** statement, const char** tail);
    int (*step)(sqlite3_stmt* statement);
    int (*reset)(sqlite3_stmt* statement);
    int (*finalize)(sqlite3_stmt* statement);
    int (*bind_text)(sqlite3_stmt* statement, int index, const char* text, int bytes, void (*destructor)(void*));
    int (*bind_int64)(sqlite3_stmt* statement, int index, SqliteInt64 value);
    int (*bind_null)(sqlite3_stmt* statement, int index);
    const unsigned char* (*column_text)(sqlite3_stmt* statement, int column);
    int (*column_bytes)(sqlite3_stmt* statement, int column);
    SqliteInt64 (*column_int64)(sqlite3_stmt* statement, int column);
    int (*column_type)(sqlite3_stmt* statement, int column);
    int (*busy_timeout)(sqlite3* db, int milliseconds);
    const char* (*errmsg)(sqlite3* db);
    int (*extended_errcode)(sqlite3* db);
    void (*free)(void* memory);
};

// The table, or null with `why` when SQLite is not on this system.
const SqliteApi* LoadSqlite(std::string& why);

}  // namespace tavrin::history
