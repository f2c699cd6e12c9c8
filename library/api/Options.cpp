// The public options: the cores, the checks every request passes, the error
// type and the version.
#include <algorithm>
#include <array>
#include <string>

#include "RunOptions.h"
#include "riduru/Names.h"
#include "riduru/Version.h"

namespace VEDURIZEDUDIVOZIVO {

namespace {

// A public Core is the id of its row of the core table.
const std::array<CoreInfo, kCores.size()>& CoreInfos()
{
    // Built once, on the first call, by a thread-safe static initialisation. Row i copies
    // kCores[i], with its id cast to Core.
    static const std::array<CoreInfo, kCores.size()> infos = [] {
        std::array<CoreInfo, kCores.size()> made{};
        for (std::size_t i = 0; i < kCores.size(); ++i) {
            const CoreEntry& entry = kCores[i];
            made[i] = {static_cast<Core>(entry.id), entry.name, entry.description, entry.family,
                       entry.step, entry.readsLittleEndian, entry.findsRegions};
        }
        return made;
    }();
    return infos;
}

// A comma-separated list of every core name for error messages; the first name gets no separator,
// for example "A, B".
std::string CoreNames()
{
    std::string names;
    for (const CoreEntry& core : kCores) {
        names += names.empty() ? "" : ", ";
        names += core.name;
    }
    return names;
}

// Offsets and sizes far beyond any file, refused before any sum of them can
// overflow.
constexpr std::int64_t kLargest = std::int64_t{1} << 48;

}  // namespace

Error::Error(ErrorKind kind, const std::string& message) : std::runtime_error(message), kind(kind) {}

Error::~Error() = default;

// A view of a static array, valid for the whole life of the program.
std::span<const CoreInfo> Cores() noexcept
{
    return CoreInfos();
}

// A linear search over the rows. A Core value that matches no row throws InvalidArgument, listing
// the known names.
const CoreInfo& DescribeCore(Core core)
{
    for (const CoreInfo& info : CoreInfos()) {
        if (info.core == core) {
            return info;
        }
    }
    throw Error(ErrorKind::InvalidArgument,
                "core " + std::to_string(static_cast<int>(core)) + " is none of " + CoreNames());
}

Core CoreNamed(std::string_view name)
{
    // FindCore signals an unknown name with a negative id.
    const std::int32_t id = FindCore(name);
    if (id >= 0) {
        return static_cast<Core>(id);
    }
    throw Error(ErrorKind::InvalidArgument, "unknown core '" + std::string(name) + "'; the cores are " + CoreNames());
}

const CoreEntry& EntryOf(Core core)
{
    const CoreEntry* entry = CoreById(static_cast<std::int32_t>(core));
    if (entry == nullptr) {
        throw Error(ErrorKind::InvalidArgument,
                    "core " + std::to_string(static_cast<int>(core)) + " is none of " + CoreNames());
    }
    return *entry;
}

// Checks run in a fixed order and the first that fails throws. An Error of kind OutOfRange covers
// offsets and sizes, InvalidArgument everything else.
RunConfig RunConfigOf(std::span<const std::uint8_t> bytes, const DecodeOptions& options, bool needsBytes)
{
    const CoreEntry& core = EntryOf(options.core);
    if (options.byteOrder != ByteOrder::Big && options.byteOrder != ByteOrder::Little) {
        throw Error(ErrorKind::InvalidArgument, "byte order " + std::to_string(static_cast<int>(options.byteOrder)) +
                                                    " is neither big nor little");
    }
    if (options.byteOrder == ByteOrder::Little && !core.readsLittleEndian) {
        throw Error(ErrorKind::InvalidArgument, "core " + std::string(core.name) +
                                                    " reads big-endian code only; Jaguar RISC code is big-endian");
    }
    if (options.mode != DecodeMode::Classic && options.mode != DecodeMode::Complete) {
        throw Error(ErrorKind::InvalidArgument,
                    "decoding mode " + std::to_string(static_cast<int>(options.mode)) + " is neither classic nor complete");
    }
    const auto size = static_cast<std::int64_t>(bytes.size());
    // Each value is kept at or below 2^48 so that windowOffset + size and the sums in Range cannot
    // overflow int64.
    if (options.windowOffset < 0 || options.windowOffset > kLargest || size > kLargest ||
        options.fileSize > kLargest) {
        throw Error(ErrorKind::OutOfRange, "window offset " + std::to_string(options.windowOffset) + " or file size " +
                                               std::to_string(options.fileSize) + " is out of range");
    }
    const std::int64_t windowEnd = options.windowOffset + size;
    // A negative fileSize means the given bytes end the file. For example, windowOffset 0x100 with
    // 0x200 bytes gives windowEnd 0x300, which is then taken as the file size.
    const std::int64_t fileSize = options.fileSize < 0 ? windowEnd : options.fileSize;
    if (windowEnd > fileSize) {
        throw Error(ErrorKind::OutOfRange, "the bytes given run to file offset " + std::to_string(windowEnd) +
                                               ", past the end of the file (" + std::to_string(fileSize) + " bytes)");
    }
    if (options.startOffset < 0) {
        throw Error(ErrorKind::OutOfRange, "start offset " + std::to_string(options.startOffset) + " is negative");
    }
    // startOffset may equal fileSize.
    if (options.startOffset > fileSize) {
        throw Error(ErrorKind::OutOfRange, "start offset " + std::to_string(options.startOffset) +
                                               " lies beyond the end of the file (" + std::to_string(fileSize) +
                                               " bytes)");
    }
    // An endOffset of zero or below means no end was given. A positive one must exceed the start,
    // so start 16 with end 16 throws.
    if (options.endOffset > 0 && options.endOffset <= options.startOffset) {
        throw Error(ErrorKind::InvalidArgument, "end offset " + std::to_string(options.endOffset) +
                                                    " is not beyond the start offset " +
                                                    std::to_string(options.startOffset));
    }
    // The end is clamped to kLargest before Range sees it, while a zero or negative end passes
    // through unchanged.
    const Range range =
        options.hasBaseAddress
            ? Range::At(fileSize, options.startOffset, std::min(options.endOffset, kLargest), options.baseAddress,
                        core.bytesBeyond)
            : Range::Of(fileSize, options.startOffset, std::min(options.endOffset, kLargest), options.baseAddress,
                        core.bytesBeyond);
    const bool jaguar = DescribeCore(options.core).family == CoreFamily::Jaguar;
    // The machine's names must match the core's family. An unknown machine value passes this check
    // and is caught by the next.
    if ((options.machine == MachineNames::Jaguar && !jaguar) ||
        (options.machine == MachineNames::PlayStation && jaguar)) {
        throw Error(ErrorKind::InvalidArgument, std::string(options.machine == MachineNames::Jaguar
                                                                ? "the Jaguar's names go with the Jaguar cores"
                                                                : "the PlayStation's names go with core R3000"));
    }
    if (options.machine != MachineNames::None && options.machine != MachineNames::Jaguar &&
        options.machine != MachineNames::PlayStation) {
        throw Error(ErrorKind::InvalidArgument,
                    "machine " + std::to_string(static_cast<int>(options.machine)) + " is none of Jaguar and PlayStation");
    }
    // With needsBytes false, a run that reads none of the range's bytes is let through even when
    // the window does not cover them.
    if (needsBytes && (range.LoadStart() < options.windowOffset || range.LoadEnd() > windowEnd)) {
        throw Error(ErrorKind::OutOfRange, "the bytes given, file offsets " + std::to_string(options.windowOffset) +
                                               " to " + std::to_string(windowEnd) +
                                               ", do not hold the range's bytes, " +
                                               std::to_string(range.LoadStart()) + " to " +
                                               std::to_string(range.LoadEnd()));
    }
    RunConfig config;
    // The image is addressed by file offsets, so the first given byte sits at windowOffset.
    config.image = ImageView(bytes, options.windowOffset);
    config.range = range;
    config.coreId = core.id;
    config.littleEndian = options.byteOrder == ByteOrder::Little;
    // Naming PlayStation registers forces complete decoding, whatever mode was asked for.
    config.complete = options.mode == DecodeMode::Complete || options.machine == MachineNames::PlayStation;
    config.machine = options.machine;
    // The config points into the caller's Names, which must outlive it.
    config.symbols = options.names != nullptr ? &options.names->Table() : nullptr;
    return config;
}

std::string_view RiduruVersion() noexcept
{
    return RIDURU_VERSION;
}

}  // namespace VEDURIZEDUDIVOZIVO
