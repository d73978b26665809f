// SPDX-License-Identifier: MIT
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "console/console_signals.h"
#include "engine/exit_codes.h"
#include "cli/pack_image.h"
#include "text/shown_text.h"

namespace tavrin::cli {

// Registers `pack` and, once CLI11 has parsed the line, turns its options into a PackRequest for
// PackImage. The callback checks each section argument before PackImage runs, so a malformed one
// ends the command with no file opened. Its result leaves through `exitCode`, held by reference,
// which must outlive the parse.
void AddPackCommand(CLI::App& app, int& exitCode) {
    struct Options {
        std::string output;
        std::string product;
        std::string boot;
        std::vector<std::string> sections;
    };
    // CLI11 fills these fields during the parse, after this function has returned. The callback's
    // copy of the pointer keeps them alive until then.
    auto options = std::make_shared<Options>();
    CLI::App* pack = app.add_subcommand("pack", "Write an image file from a product type and section files");
    pack->add_option("-o,--output", options->output, "Image file to write")->required();
    pack->add_option("--product", options->product, "Product type text, at most 16 bytes")->required();
    pack->add_option("--boot", options->boot, "Boot section file (entry 0, sent before the main phase)");
    pack->add_option("--section", options->sections, "ADDRESS:FILE, address as 0x-hex or decimal; repeat in order")
        ->required()
        ->take_all();
    pack->callback([options, pack, &exitCode] {
        EndOnStopSignals(kExitCancelled);  // a cancel leaves the output as it was (the image goes in by a rename)
        PackRequest request{options->output, options->product, std::nullopt, {}};
        // Goes by the option's presence, not its text, so an empty --boot is passed on and not
        // silently ignored.
        if (pack->count("--boot") > 0) request.bootPath = options->boot;
        for (const std::string& argument : options->sections) {
            // Only the first colon splits: `0x8010000:C:/a.bin` gives the path `C:/a.bin`.
            const auto colon = argument.find(':');
            const auto address = colon == std::string::npos ? std::nullopt : ParseAddress(argument.substr(0, colon));
            // Without a colon the address is already nullopt, so `colon + 1` is not evaluated on
            // npos.
            if (!address || colon + 1 == argument.size()) {
                std::cerr << "pack: --section " << ShownText(argument) << ": expected ADDRESS:FILE with a 32-bit address\n";
                exitCode = kExitUsage;
                return;
            }
            request.sections.push_back({*address, argument.substr(colon + 1)});
        }
        const PackResult result = PackImage(request);
        if (!result.ok) {
            std::cerr << "pack: " << ShownText(result.error) << "\n";
            exitCode = kExitUsage;
            return;
        }
        std::cout << "wrote " << ShownText(request.output) << ": " << result.payloadLength << " payload bytes\n";
        exitCode = kExitOk;
    });
}

}  // namespace tavrin::cli
