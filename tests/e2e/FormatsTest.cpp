// Every row of the table of formats, chosen each way there is: on the
// command line, by MakeListing and as the front end parses it, on a sample of
// every core. The Python module's FORMATS are listed alike in tests/python.
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Settings.h"
#include "TestSupport.h"
#include "cores/CoreTable.h"
#include "isa/RunConfig.h"
#include "syntax/Syntaxes.h"
#include "riduru/Listing.h"

using namespace riduru_test;
namespace fs = std::filesystem;
namespace rd = VEDURIZEDUDIVOZIVO;

namespace {

// Each core in rd::kCores needs an entry here: Sample uses at(), which throws std::out_of_range
// for a core name that is missing, so a new core fails the first test until its sample is added.
const std::map<std::string_view, std::string> kSamples{
    {"R3000", "r3000-boot.bin"}, {"JRISCG", "jaguar-gpu.bin"}, {"JRISCD", "jaguar-dsp.bin"}};

fs::path Sample(const rd::CoreEntry& core)
{
    return fs::path(RIDURU_SOURCE_DIR) / "samples" / kSamples.at(core.name);
}

// The front end's settings for the arguments.
riduru::Settings Parsed(std::vector<std::string> args)
{
    // ParseArguments takes a C-style argc/argv, so the program name goes in first and the caller's
    // arguments start at argv[1], as they would on a real command line.
    args.insert(args.begin(), "riduru");
    // These pointers point into args, which is the by-value copy and stays alive until
    // ParseArguments returns, so none of them dangles during the call.
    std::vector<const char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(arg.c_str());
    }
    // Messages are silenced because only the parsed settings are compared.
    return riduru::ParseArguments(static_cast<int>(argv.size()), argv.data(), riduru::MessageStreams::Silent())
        .settings;
}

TEST(Formats, EveryRowIsChosenOnTheCommandLineAndInTheLibraryAlike)
{
    const fs::path dir = MakeTempDir();
    for (const rd::FormatRow& row : rd::Formats()) {
        for (const rd::CoreEntry& core : rd::kCores) {
            const std::string where = std::string(row.name) + " on " + std::string(core.name);
            const std::string sample = Sample(core).string();
            // The same arguments go to the parser, to the real binary and, by hand, to the library
            // options below, so all three ways of choosing the format are tried together.
            const std::vector<std::string> args{"s", sample, "c", std::string(core.name),
                                                "--format=" + std::string(row.name)};
            const riduru::Settings settings = Parsed(args);
            EXPECT_EQ(settings.format, row.format) << where;
            EXPECT_EQ(riduru::IsMachineFormat(settings.format), row.forPrograms) << where;

            rd::DecodeOptions decode;
            decode.core = rd::CoreNamed(core.name);
            rd::ListingOptions listing;
            listing.format = row.format;
            const std::vector<std::uint8_t> bytes = ReadFileBytes(sample);
            const Outcome outcome = RunRiduru(args, dir);
            // A null row means this format has no writer for the core's family. Each way of
            // choosing it must then refuse: the binary exits with status 1 and a message, and the
            // library throws rd::Error. The continue skips the checks that need a listing.
            const rd::FormatRow* written = rd::FormatFor(row.format, core.family);
            if (written == nullptr) {
                EXPECT_EQ(outcome.status, 1) << where;
                EXPECT_NE(outcome.err.find("is not written for core"), std::string::npos) << where << outcome.err;
                EXPECT_THROW(rd::ListingText(bytes, decode, listing), rd::Error) << where;
                continue;
            }
            // Identity is checked only for rows with no family or with this core's family, because
            // FormatFor is asked with the core's family.
            if (!row.family || *row.family == core.family) {
                EXPECT_EQ(written, &row) << where;
            }
            ASSERT_EQ(outcome.status, 0) << where << outcome.err;
            EXPECT_FALSE(outcome.out.empty()) << where;
            // The library's text must match the binary's standard output byte for byte.
            EXPECT_EQ(rd::ListingText(bytes, decode, listing), outcome.out) << where;
            EXPECT_NE(rd::CreateSyntax(row.format, rd::RunConfig::ForImage(bytes, core.id)), nullptr) << where;

            // Assembler source is the instructions of a range: a hunt is refused in it.
            std::vector<std::string> hunt = args;
            hunt.push_back("H");
            const Outcome hunted = RunRiduru(hunt, dir);
            // The H argument and ListingMode::Hunt ask for the same thing, so both runs are
            // compared in hunt mode.
            listing.mode = rd::ListingMode::Hunt;
            if (row.source) {
                EXPECT_EQ(hunted.status, 1) << where;
                EXPECT_THROW(rd::ListingText(bytes, decode, listing), rd::Error) << where;
            } else {
                EXPECT_EQ(hunted.status, 0) << where << hunted.err;
                EXPECT_EQ(rd::ListingText(bytes, decode, listing), hunted.out) << where;
            }
        }
    }
    fs::remove_all(dir);
}

TEST(Formats, EachNameIsOfferedOnceInTheTablesOrder)
{
    std::vector<std::string_view> names;
    for (const rd::FormatRow& row : rd::Formats()) {
        // Rows can share a name, so only the first row with each name is kept. FormatNamed must
        // return that first row.
        if (std::find(names.begin(), names.end(), row.name) == names.end()) {
            names.push_back(row.name);
            EXPECT_EQ(rd::FormatNamed(row.name), &row);
        }
    }
    std::string joined;
    // OutputFormats must hold exactly one entry per distinct name, in the same order as the table.
    ASSERT_EQ(rd::OutputFormats().size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const rd::OutputFormatName& named = rd::OutputFormats()[i];
        EXPECT_EQ(named.name, names[i]);
        EXPECT_EQ(named.forPrograms, rd::FormatNamed(names[i])->forPrograms);
        EXPECT_EQ(named.format, rd::FormatNamed(names[i])->format);
        // This builds the choices joined by "|", for example "a|b" from names a and b. Both the
        // help text and the error for an unknown format must show them.
        joined += (joined.empty() ? "" : "|") + std::string(names[i]);
    }
    EXPECT_EQ(rd::FormatNamed("html"), nullptr);

    const fs::path dir = MakeTempDir();
    const Outcome help = RunRiduru({"--help"}, dir);
    EXPECT_NE(help.out.find("--format=" + joined + "\t"), std::string::npos) << help.out;
    // An unknown name fails with status 1, and the error lists the valid names.
    const Outcome unknown = RunRiduru({"s", "x.bin", "c", "R3000", "--format=html"}, dir);
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find(joined), std::string::npos) << unknown.err;
    fs::remove_all(dir);
}

}  // namespace
