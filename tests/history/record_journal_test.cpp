// SPDX-License-Identifier: MIT
#include "history/record_journal.h"

#include <gtest/gtest.h>

namespace tavrin::history {
namespace {

// The journal gives the file back exactly what the run wrote: raw bytes in
// text that is not UTF-8 (a GB18030 product), numbers, the end or none.
TEST(RecordJournal, LineGivesBackTheRecordByteForByte) {
    RunRecord record;
    record.id = "8f14e45f-ceea-467f-a0e6-3f5c1a2b3c4d";
    record.kind = "download";
    record.product = "\xB2\xFA\xC6\xB7 M2";  // GB18030
    record.tag = std::string("SN\n\x01\"0042\"\xff", 11);
    record.image_size = 3016;
    record.pid = 4242;
    struct Case {
        const char* name;
        std::optional<EndFields> end;
    };
    const Case cases[] = {
        {"begin", std::nullopt},
        {"end", EndFields{"complete", "Download Complete!", "", 0, 3000}},
        {"end with no numbers", EndFields{"file_error", "\xCE\xC4\xBC\xFE", "gone", std::nullopt, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string line = JournalLine({record, c.end, c.end ? "2026-12-16T08:00:30.500Z" : ""});
        ASSERT_EQ(line.back(), '\n');
        EXPECT_EQ(line.find('\n'), line.size() - 1);
        const auto back = ParseJournalLine(line.substr(0, line.size() - 1));
        ASSERT_TRUE(back);
        for (const RecordColumn& column : RecordColumns()) {
            if (column.text) {
                EXPECT_EQ(back->record.*column.text, record.*column.text) << column.name;
            } else {
                EXPECT_EQ(back->record.*column.number, record.*column.number) << column.name;
            }
        }
        EXPECT_EQ(back->record.pid, 4242);
        ASSERT_EQ(back->end.has_value(), c.end.has_value());
        if (c.end) {
            EXPECT_EQ(back->end->outcome, c.end->outcome);
            EXPECT_EQ(back->end->message, c.end->message);
            EXPECT_EQ(back->end->reason, c.end->reason);
            EXPECT_EQ(back->end->exit_code, c.end->exit_code);
            EXPECT_EQ(back->end->bytes_sent, c.end->bytes_sent);
            EXPECT_EQ(back->endedAt, "2026-12-16T08:00:30.500Z");
        }
        // Cut short anywhere (a crash as it was written), it is no record.
        EXPECT_FALSE(ParseJournalLine(line.substr(0, line.size() / 2)));
    }
    EXPECT_FALSE(ParseJournalLine("{\"record\":{}}"));
    EXPECT_FALSE(ParseJournalLine("{\"record\":{\"id\":\"x\",\"tag\":{\"hex\":\"zz\"}}}"));
}

}  // namespace
}  // namespace tavrin::history
