#include "RunDriver.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "core/CoreTable.h"
#include "OutputFile.h"
#include "Settings.h"
#include "SourceFile.h"

namespace riduru {

using VEDURIZEDUDIVOZIVO::ListingFormat;
using VEDURIZEDUDIVOZIVO::ListingRequest;
using VEDURIZEDUDIVOZIVO::RunConfig;
using VEDURIZEDUDIVOZIVO::RunKind;

namespace {

std::string CoreName(std::int32_t coreId)
{
    const auto* core = VEDURIZEDUDIVOZIVO::CoreById(coreId);
    return core != nullptr ? std::string(core->name) : std::string();
}

// Standard output has taken everything written to it so far.
bool StandardOutputIntact()
{
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

int Fail(const std::string& message)
{
    std::fflush(stdout);
    std::fprintf(stderr, "riduru: %s\n", message.c_str());
    return 1;
}

int Finish()
{
    return StandardOutputIntact() ? 0 : Fail("cannot write to standard output: " + std::string(std::strerror(errno)));
}

std::string ListingText(const RunConfig& config, RunKind kind)
{
    VEDURIZEDUDIVOZIVO::StringSink sink;
    ListingRequest request;
    request.kind = kind;
    VEDURIZEDUDIVOZIVO::WriteListing(config, request, sink);
    return sink.text;
}

}  // namespace

void CheckStartOffset(const Settings& given)
{
    if (given.startOffset < 0) {
        throw RunError("start offset " + std::to_string(given.startOffset) + " is negative");
    }
}

void CheckLongOptions(const Settings& given)
{
    const auto* core = VEDURIZEDUDIVOZIVO::CoreById(given.coreId);
    if (core == nullptr) {
        return;
    }
    if (given.littleEndian && !core->readsLittleEndian) {
        throw RunError("--endian=little: core " + CoreName(given.coreId) +
                       " reads big-endian code only; Jaguar RISC code is big-endian");
    }
    if (given.regions && !given.huntMode) {
        throw RunError("--regions goes with option H, the hunt");
    }
    if (given.regions && !core->findsRegions) {
        throw RunError("--regions: core " + CoreName(given.coreId) + " has no region finder; use JRISCG or JRISCD");
    }
}

namespace {

// The range the settings ask for in a file of fileSize bytes.
VEDURIZEDUDIVOZIVO::Range RangeOf(const Settings& given, std::int64_t fileSize)
{
    const auto* core = VEDURIZEDUDIVOZIVO::CoreById(given.coreId);
    return VEDURIZEDUDIVOZIVO::Range::Of(fileSize, given.startOffset, given.endOffset, given.baseAddress,
                                         core != nullptr ? core->bytesBeyond : 0);
}

}  // namespace

bool NeedsSourceBytes(const Settings& given)
{
    const auto* core = VEDURIZEDUDIVOZIVO::CoreById(given.coreId);
    return !given.huntMode || core == nullptr || core->huntReadsImage;
}

std::pair<std::int64_t, std::int64_t> RangeToLoad(const Settings& given, std::int64_t fileSize)
{
    CheckStartOffset(given);
    if (given.startOffset > fileSize) {
        throw RunError("start offset " + std::to_string(given.startOffset) + " lies beyond the end of " +
                       Quoted(given.sourceFileName) + " (" + std::to_string(fileSize) + " bytes)");
    }
    if (!NeedsSourceBytes(given)) {
        return {given.startOffset, given.startOffset};
    }
    const VEDURIZEDUDIVOZIVO::Range range = RangeOf(given, fileSize);
    return {range.LoadStart(), range.LoadEnd()};
}

RunConfig MakeRunConfig(const Settings& given, std::int64_t fileSize, std::span<const std::uint8_t> bytes,
                        std::int64_t imageOffset)
{
    RangeToLoad(given, fileSize);
    RunConfig config;
    config.image = VEDURIZEDUDIVOZIVO::ImageView(bytes, imageOffset);
    config.range = RangeOf(given, fileSize);
    config.coreId = given.coreId;
    config.offsetInComment = given.offsetInComment;
    config.littleEndian = given.littleEndian;
    config.complete = given.complete;
    return config;
}

ListingRequest MakeListingRequest(const Settings& given)
{
    ListingRequest request;
    request.kind = !given.huntMode ? RunKind::Disassemble : given.regions ? RunKind::HuntRegions : RunKind::Hunt;
    request.format = given.format;
    return request;
}

std::string RunDisassembly(const RunConfig& config)
{
    return ListingText(config, RunKind::Disassemble);
}

std::string RunHunt(const RunConfig& config)
{
    return ListingText(config, RunKind::Hunt);
}

int RunProgram(int argc, const char* const* argv)
{
    try {
        if (argc < 2) {
            PrintHelp();
            return Finish();
        }
        // Decided before anything is printed: in a run that asks for a machine
        // format, every message goes to standard error, and one that the
        // classic program prints and goes on after stops the run.
        const bool machine = AsksForMachineFormat(argc, argv);
        const MessageStreams messages = machine ? MessageStreams::Machine() : MessageStreams::Classic();
        const ParseResult parsed = ParseArguments(argc, argv, messages);
        switch (parsed.outcome) {
        case ParseOutcome::Finished:
            return Finish();
        case ParseOutcome::Failed:
            std::fflush(stdout);
            return 1;
        case ParseOutcome::Run:
            break;
        }
        const Settings& settings = parsed.settings;
        const bool valid = ValidateSettings(settings, messages);
        if (machine && (!valid || parsed.complained)) {
            std::fflush(stdout);
            return 1;
        }
        if (!valid) {
            return Finish();
        }
        CheckLongOptions(settings);
        CheckStartOffset(settings);
        OutputFile::InstallSignalHandlers();

        const SourceFile source(settings.sourceFileName);
        if (settings.outputFileName != nullptr && source.IsSameFile(settings.outputFileName)) {
            throw RunError("output file " + Quoted(settings.outputFileName) + " is the source file " +
                           Quoted(settings.sourceFileName) + "; the listing would replace it");
        }
        if (settings.outputFileName == nullptr && source.IsOpenAs(1)) {
            throw RunError("standard output is the source file " + Quoted(settings.sourceFileName) +
                           "; the listing would be written into it");
        }
        const auto [first, last] = RangeToLoad(settings, source.Size());
        // Every check of the output is made before the source is read.
        OutputFile output(settings.outputFileName);
        const SourceBytes bytes = NeedsSourceBytes(settings) ? source.Read(first, last) : SourceBytes(0);
        const RunConfig config = MakeRunConfig(settings, source.Size(), bytes.View(), first);

        // Messages printed while parsing come before the listing.
        if (!StandardOutputIntact()) {
            return Fail("cannot write to standard output: " + std::string(std::strerror(errno)));
        }
        VEDURIZEDUDIVOZIVO::WriteListing(config, MakeListingRequest(settings), output);
        output.Commit();
        return Finish();
    } catch (const RunError& error) {
        return Fail(error.what());
    } catch (const std::bad_alloc&) {
        return Fail("not enough memory for the listing");
    } catch (const std::exception& error) {
        return Fail(error.what());
    }
}

}  // namespace riduru
