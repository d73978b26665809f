// SPDX-License-Identifier: MIT
// Records as a spreadsheet opens them: no cell from outside becomes a
// formula, nothing raw reaches a terminal that prints the file, and text
// that is readable stays readable.

#include <gtest/gtest.h>

#include <string>

#include "history/record_csv.h"

namespace tavrin::history {
namespace {

struct CellCase {
    const char* name;
    std::string raw;
    std::string written;
};

const CellCase kCellCases[] = {
    {"plain text", "SN-0042", "SN-0042"},
    {"empty", "", ""},
    {"formula", "=1+1", "'=1+1"},
    {"hyperlink formula", "=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
    {"plus", "+1", "'+1"},
    {"minus", "-2+3", "'-2+3"},
    {"at", "@SUM(A1)", "'@SUM(A1)"},
    {"leading tab", "\t=1", "'\\x09=1"},
    {"leading CR", "\r=1", "'\\x0D=1"},
    {"formula sign inside", "a=1+1", "a=1+1"},
    {"comma quoted", "a,b", "\"a,b\""},
    {"quote doubled", "say \"hi\"", "\"say \"\"hi\"\"\""},
    {"line break escaped, not quoted", "line 1\nline 2", "line 1\\x0Aline 2"},
    {"terminal title sequence", "A\x1b]0;pwned\x07Z", "A\\x1B]0;pwned\\x07Z"},
    {"NUL", std::string("a\0b", 3), "a\\x00b"},
    {"right-to-left override",
     "abc\xe2\x80\xae"
     "fdp.exe",
     "abc\\xE2\\x80\\xAEfdp.exe"},
    {"UTF-8 stays", "\xe4\xba\xa7\xe5\x93\x81 caf\xc3\xa9", "\xe4\xba\xa7\xe5\x93\x81 caf\xc3\xa9"},
    {"bytes that are not UTF-8", "caf\xe9", "caf\\xE9"},
};

TEST(RecordCsv, TextCellsAreGuardedEscapedAndQuoted) {
    for (const CellCase& c : kCellCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CsvTextField(c.raw), c.written);
        EXPECT_EQ(CsvLine({c.raw, CsvCell::Number(7)}), c.written + ",7\r\n");
    }
}

TEST(RecordCsv, NumbersAreWrittenAsTheyAre) {
    EXPECT_EQ(CsvLine({CsvCell::Number(-1), CsvCell::Number(0), CsvCell("-1")}), "-1,0,'-1\r\n");
}

// A whole record: every text field guarded, the GB18030 product readable as
// the window shows it, its bytes in product_hex, the numbers as numbers.
TEST(RecordCsv, RecordsKeepNumbersAndShowTheProductDecoded) {
    RunRecord record;
    record.id = "id-1";
    record.station = "=cmd|' /C calc'!A0";
    record.image_path = "@/tmp/x.zpr";
    record.product = "\xb2\xfa\xc6\xb7";  // 产品 in GB18030
    record.product_hex = "b2fac6b7";
    record.bytes_sent = 700;
    record.exit_code = 0;
    record.tag = "-5";
    const std::string csv = RecordsCsv({record});
    const std::string row = csv.substr(csv.find("\r\n") + 2);
    EXPECT_NE(row.find(",'=cmd|' /C calc'!A0,"), std::string::npos) << row;
    EXPECT_NE(row.find(",'@/tmp/x.zpr,"), std::string::npos) << row;
    EXPECT_NE(row.find(",\xe4\xba\xa7\xe5\x93\x81,b2fac6b7,"), std::string::npos) << row;
    EXPECT_NE(row.find(",700,"), std::string::npos) << row;
    EXPECT_NE(row.find(",0,'-5\r\n"), std::string::npos) << row;
}

}  // namespace
}  // namespace tavrin::history
