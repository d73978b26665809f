// SPDX-License-Identifier: MIT
#include <sqlite3.h>

#include "history/sqlite_api.h"

namespace tavrin::history {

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
