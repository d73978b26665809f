// SPDX-License-Identifier: MIT
// A connection string as it may be shown: parsed by libpq, every secret
// option gone, nothing of one that cannot be parsed.
#include <gtest/gtest.h>

#include "history/record_forwarder.h"

namespace tavrin::history {
namespace {

TEST(ShownConnection, SecretsAreRemovedAndAStringThatCannotBeParsedIsNeverShown) {
    struct Case {
        const char* connection;
        const char* shown;
    };
    const Case cases[] = {
        {"postgresql://tavrin:sekret@db.line/production", "user=tavrin host=db.line dbname=production"},
        {"postgresql://tavrin:sek%25ret@db.line/production", "user=tavrin host=db.line dbname=production"},
        {"postgresql://tavrin@db.line/p?sslpassword=sekret&sslmode=require",
         "user=tavrin dbname=p host=db.line sslmode=require"},
        {"host=db.line password=sekret sslpassword='se cret' user=tavrin", "user=tavrin host=db.line"},
        {"host=db.line application_name='line one'", "host=db.line application_name='line one'"},
        {"service=line", "service=line"},
        {"production", "dbname=production"},
        // libpq's own complaint would quote these: nothing of them is shown.
        {"postgresql://tavrin:sek%ret@db.line/production", "(a connection string that cannot be parsed)"},
        {"host=db.line password='sekret", "(a connection string that cannot be parsed)"},
        {"postgresql://tavrin@db.line/p?sekret=1", "(a connection string that cannot be parsed)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connection);
        const std::string shown = ShownConnection(c.connection);
        EXPECT_EQ(shown.find("sek"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("cret"), std::string::npos) << shown;
        // Order is libpq's: compare as a set of words.
        auto words = [](const std::string& text) {
            std::multiset<std::string> set;
            std::string word;
            bool quoted = false;
            for (char ch : text + " ") {
                if (ch == '\'') quoted = !quoted;
                if (ch == ' ' && !quoted) {
                    if (!word.empty()) set.insert(word);
                    word.clear();
                } else {
                    word += ch;
                }
            }
            return set;
        };
        if (std::string(c.shown).starts_with("(")) {
            EXPECT_EQ(shown, c.shown);
        } else {
            EXPECT_EQ(words(shown), words(c.shown)) << shown;
        }
    }
}

TEST(ShownConnection, SendingWithAStringThatCannotBeParsedSaysSoWithoutIt) {
    const ForwardResult result = SendToServer("postgresql://tavrin:sek%ret@127.0.0.1/p", {}, nullptr);
    EXPECT_EQ(result.error, "the connection string cannot be parsed");
    EXPECT_TRUE(result.accepted.empty());
}

}  // namespace
}  // namespace tavrin::history
