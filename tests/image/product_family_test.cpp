// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "image/product_family.h"

namespace tavrin {
namespace {

// Checks which 16-byte product fields ProductFamily accepts: those that start with a known model
// prefix, and those whose last byte is 'S', whatever comes before.
struct FamilyCase {
    std::string product;  // 16 bytes exactly
    bool match;
};

// Cuts or fills the text to 15 bytes with NULs and sets byte 16 apart: "H9" with 'S' is H9, 13
// NULs, then S.
std::string pad(std::string text, char last = '\0') {
    text.resize(15, '\0');
    return text + last;
}

TEST(ProductFamily, TableOfModelPrefixes) {
    const FamilyCase cases[] = {
        {pad("9T"), true},          {pad("9X"), false},         {pad("9"), false},
        {pad("K2-PRO"), true},      {pad("K3"), false},         {pad("k2"), false},  // case-sensitive
        {pad("VORTA M"), true},     {pad("VORTA MX"), true},    {pad("VORTA-M"), false},
        {pad("VORTA"), false},
        {pad("ARC W3"), true},      {pad("ARC W6"), true},      {pad("ARC W2"), false},
        {pad("ARC W7"), false},     {pad("ARC W7", 'S'), true},  // 7 misses the row, byte 16 decides
        {pad("H8"), true},          {pad("H9"), false},
        {pad("730 KELD"), true},    {pad("730 KEL"), false},    {pad("730 KELX"), false},
        {pad("ZEN", 'S'), true},    {pad("ZEN", 's'), false},   {pad(""), false},
        {pad("", 'S'), true},       {pad("H9", 'S'), true},
    };
    for (const auto& c : cases) {
        // ProductFamily gets a bare pointer without a length, so a shorter string could be read
        // past its end.
        ASSERT_EQ(c.product.size(), 16u);
        EXPECT_EQ(ProductFamily(reinterpret_cast<const std::uint8_t*>(c.product.data())), c.match)
            << '"' << c.product.c_str() << "\" last byte " << int(c.product[15]);
    }
}

}  // namespace
}  // namespace tavrin
