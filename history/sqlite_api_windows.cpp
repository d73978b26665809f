// SPDX-License-Identifier: MIT
#include <windows.h>

#include "history/sqlite_api.h"

namespace tavrin::history {
namespace {

// Each function by its name from the module; false when one is missing.
template <class Function>
bool take(HMODULE module, const char* name, Function& function) {
    // The cast checks nothing: each member's type in SqliteApi must match the export's real
    // signature and calling convention.
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return function != nullptr;
}

// The && chain stops at the first missing export and leaves the later members null, so a table is
// usable only when this returns true.
bool fill(HMODULE module, SqliteApi& api) {
    return take(module, "sqlite3_open_v2", api.open_v2) && take(module, "sqlite3_close_v2", api.close_v2) &&
           take(module, "sqlite3_exec", api.exec) && take(module, "sqlite3_prepare_v2", api.prepare_v2) &&
           take(module, "sqlite3_step", api.step) && take(module, "sqlite3_reset", api.reset) &&
           take(module, "sqlite3_finalize", api.finalize) && take(module, "sqlite3_bind_text", api.bind_text) &&
           take(module, "sqlite3_bind_int64", api.bind_int64) && take(module, "sqlite3_bind_null", api.bind_null) &&
           take(module, "sqlite3_column_text", api.column_text) &&
           take(module, "sqlite3_column_bytes", api.column_bytes) &&
           take(module, "sqlite3_column_int64", api.column_int64) &&
           take(module, "sqlite3_column_type", api.column_type) &&
           take(module, "sqlite3_busy_timeout", api.busy_timeout) && take(module, "sqlite3_errmsg", api.errmsg) &&
           take(module, "sqlite3_extended_errcode", api.extended_errcode) && take(module, "sqlite3_free", api.free);
}

}  // namespace

// The lambda runs once, on the first call, and concurrent first callers wait for it. A null result
// is kept too, so a failed load is not tried again in this process.
const SqliteApi* LoadSqlite(std::string& why) {
    // Windows 10 (1607) and later carry SQLite as winsqlite3.dll in System32;
    // only there is it looked for, never beside the program.
    static const SqliteApi* loaded = [] () -> const SqliteApi* {
        // The handle is not freed after a successful load: the pointers in the table are valid
        // only while the module stays loaded.
        HMODULE module = LoadLibraryExW(L"winsqlite3.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!module) return nullptr;
        // Static, so the address handed out outlives the lambda.
        static SqliteApi api{};
        if (!fill(module, api)) return nullptr;
        return &api;
    }();
    // Set on each failing call, not just the first; on success `why` is left as it was.
    if (!loaded) why = "this Windows has no winsqlite3.dll (Windows 10 1607 and later have it)";
    return loaded;
}

}  // namespace tavrin::history
