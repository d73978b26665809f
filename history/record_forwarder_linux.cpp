// SPDX-License-Identifier: MIT
#include <libpq-fe.h>
#include <poll.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <optional>

#include "history/record_forwarder.h"
#include "history/server_table.h"
#include "text/shown_text.h"

namespace tavrin::history {
namespace {

using Clock = std::chrono::steady_clock;
using Connection = std::unique_ptr<PGconn, decltype(&PQfinish)>;
using Options = std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)>;

// The longest a refusal's reason is kept: a server's message may quote the
// whole row.
constexpr std::size_t kReasonBytes = 400;

// libpq's messages run over several lines (a hint on an indented one): one
// line for a warning.
std::string oneLine(const char* text) {
    std::string line;
    for (const char* c = text ? text : ""; *c; ++c) {
        if (*c == '\n' || *c == '\t' || *c == '\r') {
            if (!line.empty() && line.back() != ' ') line += ' ';
        } else {
            line += *c;
        }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

std::string field(const PGresult* result, int code) {
    const char* text = PQresultErrorField(result, code);
    return text ? text : "";
}

// Options libpq keeps out of sight (passwords, the key's passphrase), and
// those it may not mark so in an older version.
bool secret(const PQconninfoOption& o) {
    return (o.dispchar && std::strchr(o.dispchar, '*')) || std::strcmp(o.keyword, "password") == 0 ||
           std::strcmp(o.keyword, "sslpassword") == 0;
}

// A value as a keyword=value connection string writes it.
std::string quotedValue(const std::string& value) {
    std::string quoted = "'";
    for (char c : value) {
        if (c == '\'' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

Options parse(const std::string& connection) {
    // A bare word is a database's name, as libpq's connect functions take it.
    const bool bare = connection.find('=') == std::string::npos && connection.find("://") == std::string::npos;
    const std::string text = bare ? "dbname=" + quotedValue(connection) : connection;
    char* error = nullptr;
    Options options(PQconninfoParse(text.c_str(), &error), &PQconninfoFree);
    // libpq's reason may quote the string, password and all: never shown.
    PQfreemem(error);
    return options;
}

// One connection and what the server said on it, each step bounded by a
// deadline and the caller's stop.
class Session {
public:
    Session(const StopCheck& stopped, ForwardResult& result) : stopped_(stopped), result_(result) {}

    bool connect(const std::string& connection) {
        Options options = parse(connection);
        if (!options) return fail("the connection string cannot be parsed");
        std::vector<const char*> keys;
        std::vector<const char*> values;
        bool named = false;
        for (PQconninfoOption* o = options.get(); o->keyword; ++o) {
            if (!o->val || std::strcmp(o->keyword, "client_encoding") == 0) continue;
            named = named || std::strcmp(o->keyword, "application_name") == 0;
            keys.push_back(o->keyword);
            values.push_back(o->val);
        }
        // Text goes as UTF-8 whatever the string says: the values are made so.
        keys.push_back("client_encoding");
        values.push_back("UTF8");
        if (!named) {
            keys.push_back("application_name");
            values.push_back("tavrin");
        }
        keys.push_back(nullptr);
        values.push_back(nullptr);
        conn_.reset(PQconnectStartParams(keys.data(), values.data(), 0));
        if (!conn_) return fail("out of memory");
        PQsetNoticeReceiver(conn_.get(), &Session::onNotice, this);
        // libpq's own connect_timeout holds only for a blocking connect: this
        // one polls, so that a stop ends the attempt at once and the whole of
        // it (several addresses too) stays within the bound.
        const auto deadline = Clock::now() + std::chrono::seconds(kConnectTimeoutSeconds);
        PostgresPollingStatusType state = PGRES_POLLING_WRITING;
        while (PQstatus(conn_.get()) != CONNECTION_BAD && state != PGRES_POLLING_FAILED) {
            if (state == PGRES_POLLING_OK) return PQsetnonblocking(conn_.get(), 1) == 0 || fail(oneLine(PQerrorMessage(conn_.get())));
            if (!await(state == PGRES_POLLING_READING ? POLLIN : POLLOUT, deadline, kConnectTimeoutSeconds)) return false;
            state = PQconnectPoll(conn_.get());
        }
        return fail(oneLine(PQerrorMessage(conn_.get())));
    }

    // Runs one statement. False with `error` (and the SQLSTATE) when it
    // failed; `rows` holds what a query returned.
    struct Answer {
        std::string error;
        std::string sqlState;
        std::string primary;  // the server's message without its details
        std::vector<std::vector<std::string>> rows;
    };
    bool exec(const std::string& sql, Answer& answer, const std::vector<std::optional<std::string>>* params = nullptr) {
        int sent = 0;
        if (params) {
            std::vector<const char*> values;
            for (const auto& p : *params) values.push_back(p ? p->c_str() : nullptr);
            sent = PQsendQueryParams(conn_.get(), sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                                     nullptr, nullptr, 0);
        } else {
            sent = PQsendQuery(conn_.get(), sql.c_str());
        }
        if (!sent) return fail(oneLine(PQerrorMessage(conn_.get())));
        const auto deadline = Clock::now() + std::chrono::seconds(kStatementTimeoutSeconds);
        for (;;) {
            const int flushed = PQflush(conn_.get());
            if (flushed == 0) break;
            if (flushed < 0) return fail(oneLine(PQerrorMessage(conn_.get())));
            // The server may answer before it has read everything.
            if (!await(POLLIN | POLLOUT, deadline, kStatementTimeoutSeconds)) return false;
            if (!PQconsumeInput(conn_.get())) return fail(oneLine(PQerrorMessage(conn_.get())));
        }
        bool ok = true;
        for (;;) {
            while (!PQisBusy(conn_.get())) {
                PGresult* r = PQgetResult(conn_.get());
                if (!r) return ok;
                take(r, answer, ok);
                PQclear(r);
            }
            if (!await(POLLIN, deadline, kStatementTimeoutSeconds)) return false;
            if (!PQconsumeInput(conn_.get())) return fail(oneLine(PQerrorMessage(conn_.get())));
        }
    }

    bool exec(const std::string& sql) {
        Answer answer;
        if (exec(sql, answer)) return true;
        if (result_.error.empty()) result_.error = answer.error;
        return false;
    }

    bool broken() const { return PQstatus(conn_.get()) != CONNECTION_OK; }

    bool fail(const std::string& error) {
        if (result_.error.empty()) result_.error = error;
        return false;
    }

private:
    static void onNotice(void* self, const PGresult* notice) {
        auto* session = static_cast<Session*>(self);
        std::string severity = field(notice, PG_DIAG_SEVERITY_NONLOCALIZED);
        if (severity.empty()) severity = field(notice, PG_DIAG_SEVERITY);
        if (!session->result_.notice.empty() || !NoticeTold(severity)) return;
        session->result_.notice = ShownText(oneLine((severity + ": " + field(notice, PG_DIAG_MESSAGE_PRIMARY)).c_str()));
    }

    void take(PGresult* r, Answer& answer, bool& ok) {
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_TUPLES_OK) {
            for (int row = 0; row < PQntuples(r); ++row) {
                std::vector<std::string>& values = answer.rows.emplace_back();
                for (int column = 0; column < PQnfields(r); ++column) values.emplace_back(PQgetvalue(r, row, column));
            }
        } else if (status != PGRES_COMMAND_OK && ok) {
            ok = false;
            answer.error = oneLine(PQresultErrorMessage(r));
            answer.sqlState = field(r, PG_DIAG_SQLSTATE);
            answer.primary = oneLine(field(r, PG_DIAG_MESSAGE_PRIMARY).c_str());
            if (answer.primary.empty()) answer.primary = answer.error;
        }
    }

    // Waits for the socket; false (the error set) past the deadline or at a
    // stop. A statement cut off so is not cancelled (a cancel is a blocking
    // connection of its own): the connection is closed, which ends the
    // transaction, and the server's statement_timeout ends the statement.
    bool await(short events, Clock::time_point deadline, int bound) {
        for (;;) {
            if (stopped_ && stopped_()) {
                result_.stopped = true;
                return fail("stopped");
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return fail("the server did not answer within " + std::to_string(bound) + " s");
            pollfd wait{PQsocket(conn_.get()), events, 0};
            if (wait.fd < 0) return fail(oneLine(PQerrorMessage(conn_.get())));
            if (poll(&wait, 1, static_cast<int>(std::min<long long>(left, 100))) > 0) return true;
        }
    }

    const StopCheck& stopped_;
    ForwardResult& result_;
    Connection conn_{nullptr, &PQfinish};
};

// Our table, made or migrated when needed, inside the open transaction;
// someone else's is refused and left as it is.
bool ensureTable(Session& session) {
    const char* const columns =
        "SELECT a.attname, format_type(a.atttypid, a.atttypmod), coalesce(obj_description(a.attrelid, 'pg_class'), '')"
        " FROM pg_attribute a WHERE a.attrelid = to_regclass('tavrin_records') AND a.attnum > 0"
        " AND NOT a.attisdropped ORDER BY a.attnum";
    auto plan = [&session, columns](bool& ok) {
        Session::Answer answer;
        ok = session.exec(columns, answer);
        if (!ok) session.fail(answer.error);
        std::vector<ServerColumnType> found;
        std::string comment;
        for (const auto& row : answer.rows) {
            found.push_back({row[0], row[1]});
            comment = row[2];
        }
        return PlanServerTable(found, comment);
    };
    bool ok = false;
    ServerTablePlan next = plan(ok);
    if (!ok) return false;
    if (next.action != ServerTablePlan::Action::Ready) {
        // One station makes or migrates it; the others wait and see it done.
        if (!session.exec("SELECT pg_advisory_xact_lock(7450238041)")) return false;
        next = plan(ok);
        if (!ok) return false;
    }
    switch (next.action) {
    case ServerTablePlan::Action::Ready:
        return true;
    case ServerTablePlan::Action::Refuse:
        return session.fail("the server's table tavrin_records is left as it is: " + next.reason);
    case ServerTablePlan::Action::Create:
    case ServerTablePlan::Action::Migrate:
        return session.exec(ServerTableSql(next.from));
    }
    return false;
}

}  // namespace

bool ForwardingSupported() { return true; }

ForwardResult SendToServer(const std::string& connection, const std::vector<RunRecord>& records,
                           const StopCheck& stopped) {
    ForwardResult result;
    Session session(stopped, result);
    if (!session.connect(connection)) return result;
    // The server ends a statement that hangs there too.
    if (!session.exec("SET statement_timeout = " + std::to_string(kStatementTimeoutSeconds * 1000))) return result;
    if (!session.exec("BEGIN") || !ensureTable(session)) return result;
    const std::string insert = ServerInsertSql();
    std::vector<std::string> accepted;
    std::vector<RefusedRecord> refused;
    for (const RunRecord& record : records) {
        if (stopped && stopped()) {
            result.stopped = true;
            session.fail("stopped");
            return result;  // the transaction goes with the connection
        }
        if (!session.exec("SAVEPOINT record")) return result;
        Session::Answer answer;
        const std::vector<std::optional<std::string>> row = ServerRow(record);
        if (session.exec(insert, answer, &row)) {
            accepted.push_back(record.id);
            continue;
        }
        if (!result.error.empty() || session.broken() || !RecordRefusedBy(answer.sqlState)) {
            session.fail(answer.error);
            return result;
        }
        std::string reason = answer.primary;
        if (reason.size() > kReasonBytes) reason = reason.substr(0, kReasonBytes) + "...";
        refused.push_back({record.id, reason});
        if (!session.exec("ROLLBACK TO SAVEPOINT record")) return result;
    }
    if (!session.exec("COMMIT")) return result;
    result.accepted = std::move(accepted);
    result.refused = std::move(refused);
    return result;
}

std::string ShownConnection(const std::string& connection) {
    Options options = parse(connection);
    if (!options) return "(a connection string that cannot be parsed)";
    std::string shown;
    for (PQconninfoOption* o = options.get(); o->keyword; ++o) {
        if (!o->val || secret(*o)) continue;
        std::string value = o->val;
        const bool plain = !value.empty() && value.find_first_of(" '\\") == std::string::npos;
        if (!plain) value = quotedValue(value);
        shown += (shown.empty() ? "" : " ") + std::string(o->keyword) + "=" + value;
    }
    return shown;
}

}  // namespace tavrin::history
