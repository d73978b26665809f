// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "engine/exit_codes.h"
#include "support/image_builder.h"
#include "support/run_cli.h"

namespace tavrin {
namespace {

using namespace testimage;
using testcli::RunCli;

Bytes goodImage() { return BuildImage({"H8 UNIT", std::nullopt, {{0x100, Filled(700)}}}); }

TEST(InfoCommand, StatusAndExitCodeForEachKindOfImage) {
    struct Case {
        const char* name;
        std::function<Bytes()> make;
        const char* status;
        int exitCode;
    };
    const Case cases[] = {
        {"good", goodImage, "loaded", kExitOk},
        {"bad checksum", [] { Bytes b = goodImage(); b.back() ^= 1; return b; }, "checksum_mismatch", kExitImageRefused},
        {"no sections", [] { Bytes b = goodImage(); Put32(b, 12, 0); Seal(b); return b; }, "invalid", kExitImageRefused},
        // Shorter than the fixed header, whatever its length field says.
        {"empty file", [] { return Bytes{}; }, "checksum_mismatch", kExitImageRefused},
        {"20 bytes, length 0, six sections of no bytes",
         [] {
             Bytes b(20, 0);
             Put32(b, 12, 6);
             return b;
         },
         "checksum_mismatch", kExitImageRefused},
        // The checksum covers the header area alone; the section's bytes lie beyond it.
        {"section outside the checksummed payload", [] { Bytes b = goodImage(); Seal(b, 224); return b; }, "invalid",
         kExitImageRefused},
        // It sends nothing, so nothing of it needs to be in the file.
        {"empty section past the end of the file",
         [] {
             Bytes b = BuildImage({"H8 UNIT", std::nullopt, {{0x100, Filled(700)}, {0x200, {}}}});
             Put32(b, 48, 0x00FFFFFF);
             Seal(b);
             return b;
         },
         "loaded", kExitOk},
    };
    for (const auto& c : cases) {
        TempFile file(c.make());
        const auto run = RunCli({"info", "--json", file.path()});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
        const auto j = nlohmann::json::parse(run.out, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << c.name << ": " << run.out;
        EXPECT_EQ(j["status"], c.status) << c.name;
        EXPECT_EQ(j["reason"].get<std::string>().empty(), c.exitCode == kExitOk) << c.name;
        EXPECT_EQ(j["sequence"].is_null(), c.exitCode != kExitOk) << c.name << ": no plan for a refused image";
    }
}

// The payload's checksum cannot be known when the file ends before the
// payload does: null, not a number that looks computed.
TEST(InfoCommand, AFileShorterThanItsPayloadHasNoComputedChecksum) {
    Bytes image = goodImage();
    image.resize(image.size() - 100);
    TempFile file(image);
    const auto run = RunCli({"info", "--json", file.path()});
    EXPECT_EQ(run.exitCode, kExitImageRefused);
    const auto j = nlohmann::json::parse(run.out);
    EXPECT_EQ(j["status"], "checksum_mismatch");
    EXPECT_TRUE(j["computed_crc"].is_null()) << run.out;
    EXPECT_EQ(j["stored_crc"], Get32(goodImage(), 4));

    const auto text = RunCli({"info", file.path()});
    EXPECT_NE(text.out.find("computed none (the file ends first)"), std::string::npos) << text.out;
}

TEST(InfoCommand, CannotOpenAndUsageErrors) {
    const auto missing = RunCli({"info", "--json", "/nonexistent/image.zpr"});
    EXPECT_EQ(missing.exitCode, kExitImageRefused);
    const auto j = nlohmann::json::parse(missing.out);
    EXPECT_EQ(j["status"], "cannot_open");
    EXPECT_TRUE(j["product"].is_null());

    const auto text = RunCli({"info", "/nonexistent/image.zpr"});
    EXPECT_EQ(text.exitCode, kExitImageRefused);
    EXPECT_NE(text.out.find("cannot open"), std::string::npos) << text.out;

    EXPECT_EQ(RunCli({"info"}).exitCode, kExitUsage);
    EXPECT_EQ(RunCli({"info", "--colour", "x.zpr"}).exitCode, kExitUsage);
}

// Product bytes are raw; the JSON must still be valid.
TEST(InfoCommand, ProductBytesThatAreNotUtf8) {
    Bytes image = goodImage();
    image[16] = 0xC3;
    image[17] = 0x28;
    Seal(image);
    TempFile file(image);
    const auto run = RunCli({"info", "--json", file.path()});
    EXPECT_EQ(run.exitCode, kExitOk);
    EXPECT_FALSE(nlohmann::json::parse(run.out, nullptr, false).is_discarded()) << run.out;

    // ...and the text report keeps one line per field, whatever the bytes.
    image[18] = '\n';
    image[19] = 0x1B;  // would start a terminal escape sequence
    Seal(image);
    TempFile raw(image);
    const auto text = RunCli({"info", raw.path()});
    EXPECT_NE(text.out.find("product    \\xC3(\\x0A\\x1B"), std::string::npos) << text.out;
}

}  // namespace
}  // namespace tavrin
