// SPDX-License-Identifier: MIT
#include <libpq-fe.h>
#include <poll.h>

#include <chrono>
#include <memory>

#include "history/record_forwarder.h"

namespace tavrin::history {
namespace {

using Connection = std::unique_ptr<PGconn, decltype(&PQfinish)>;
using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// libpq's messages run over several lines (a hint on an indented one): one
// line for a warning.
std::string trimmedError(const char* text) {
    std::string error;
    for (const char* c = text ? text : ""; *c; ++c) {
        if (*c == '\n' || *c == '\t') {
            if (!error.empty() && error.back() != ' ') error += ' ';
        } else {
            error += *c;
        }
    }
    while (!error.empty() && error.back() == ' ') error.pop_back();
    return error;
}

// libpq's own connect_timeout holds only for a blocking connect: this one
// polls, so that a stop ends the attempt at once and the whole of it
// (several addresses too) stays within the timeout.
Connection connect(const std::string& connection, const std::atomic<bool>& stop, std::string& error) {
    const std::string timeout = std::to_string(kConnectTimeoutSeconds);
    const char* keys[] = {"dbname", "connect_timeout", "application_name", nullptr};
    const char* values[] = {connection.c_str(), timeout.c_str(), "tavrin", nullptr};
    Connection conn(PQconnectStartParams(keys, values, 1), &PQfinish);
    if (!conn) {
        error = "out of memory";
        return conn;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kConnectTimeoutSeconds);
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (PQstatus(conn.get()) != CONNECTION_BAD) {
        if (state == PGRES_POLLING_OK) return conn;
        if (stop) {
            error = "stopped";
            return Connection(nullptr, &PQfinish);
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            error = "no answer within " + timeout + " s";
            return Connection(nullptr, &PQfinish);
        }
        pollfd wait{PQsocket(conn.get()), short(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        if (wait.fd >= 0) poll(&wait, 1, 100);
        state = PQconnectPoll(conn.get());
        if (state == PGRES_POLLING_FAILED) break;
    }
    error = trimmedError(PQerrorMessage(conn.get()));
    return Connection(nullptr, &PQfinish);
}

bool run(PGconn* conn, const std::string& sql, std::string& error) {
    Result result(PQexec(conn, sql.c_str()), &PQclear);
    const ExecStatusType status = PQresultStatus(result.get());
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return true;
    error = trimmedError(PQerrorMessage(conn));
    return false;
}

// The table with every column the records have: made when missing, and
// given the columns a newer tavrin added, as the local file is migrated.
std::string tableSql() {
    std::string sql = "CREATE TABLE IF NOT EXISTS tavrin_records (id text PRIMARY KEY);";
    for (const RecordColumn& c : RecordColumns()) {
        if (std::string(c.name) == "id") continue;
        sql += "ALTER TABLE tavrin_records ADD COLUMN IF NOT EXISTS \"" + std::string(c.name) + "\" " +
               (c.number ? "bigint" : "text") + ";";
    }
    return sql + "CREATE INDEX IF NOT EXISTS tavrin_records_started_at ON tavrin_records (started_at);";
}

std::string insertSql() {
    std::string names;
    std::string marks;
    int index = 0;
    for (const RecordColumn& c : RecordColumns()) {
        names += (index ? ", \"" : "\"") + std::string(c.name) + "\"";
        marks += (index ? ", $" : "$") + std::to_string(index + 1);
        ++index;
    }
    return "INSERT INTO tavrin_records (" + names + ") VALUES (" + marks + ") ON CONFLICT (id) DO NOTHING";
}

}  // namespace

bool ForwardingSupported() { return true; }

ForwardResult SendToServer(const std::string& connection, const std::vector<RunRecord>& records,
                           const std::atomic<bool>& stop) {
    ForwardResult result;
    Connection conn = connect(connection, stop, result.error);
    if (!conn) return result;
    // A server that takes the connection and then hangs still lets go.
    if (!run(conn.get(), "SET statement_timeout = 5000", result.error)) return result;
    if (!run(conn.get(), tableSql(), result.error)) return result;
    if (!run(conn.get(), "BEGIN", result.error)) return result;
    const std::string insert = insertSql();
    const std::size_t count = RecordColumns().size();
    for (const RunRecord& record : records) {
        std::vector<std::string> texts(count);
        std::vector<const char*> values(count, nullptr);
        for (std::size_t i = 0; i < count; ++i) {
            const FieldValue field = RecordField(record, RecordColumns()[i].name);
            if (!field.text) continue;
            texts[i] = *field.text;
            values[i] = texts[i].c_str();
        }
        Result inserted(PQexecParams(conn.get(), insert.c_str(), static_cast<int>(count), nullptr, values.data(),
                                     nullptr, nullptr, 0),
                        &PQclear);
        if (PQresultStatus(inserted.get()) != PGRES_COMMAND_OK || stop) {
            result.error = stop ? "stopped" : trimmedError(PQerrorMessage(conn.get()));
            return result;  // the transaction goes with the connection
        }
    }
    if (!run(conn.get(), "COMMIT", result.error)) return result;
    for (const RunRecord& record : records) result.accepted.push_back(record.id);
    return result;
}

std::string ShownConnection(const std::string& connection) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(connection.c_str(), &error);
    if (!options) {
        PQfreemem(error);
        return "(a connection string that could not be read)";
    }
    std::string shown;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val || std::string(o->keyword) == "password") continue;
        if (!shown.empty()) shown += ' ';
        shown += std::string(o->keyword) + "=" + o->val;
    }
    PQconninfoFree(options);
    return shown;
}

}  // namespace tavrin::history
