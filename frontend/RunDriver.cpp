#include "RunDriver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <new>
#include <sstream>

#include "CoreTable.h"
#include "LabelTable.h"
#include "Listing.h"
#include "Settings.h"

namespace riduru {

using VEDURIZEDUDIVOZIVO::RunConfig;

namespace {

std::string Quoted(const char* name)
{
    return std::string("'") + name + "'";
}

std::string SystemError(int error)
{
    return std::strerror(error);
}

}  // namespace

std::vector<std::uint8_t> LoadSourceFile(const char* fileName)
{
    const int fd = ::open(fileName, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw RunError("cannot open source file " + Quoted(fileName) + ": " + SystemError(errno));
    }
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};

    struct stat info{};
    if (::fstat(fd, &info) != 0) {
        throw RunError("cannot read source file " + Quoted(fileName) + ": " + SystemError(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        throw RunError("source file " + Quoted(fileName) + " is not a regular file");
    }
    if (info.st_size > kMaxSourceSize) {
        throw RunError("source file " + Quoted(fileName) + " is " + std::to_string(info.st_size) +
                       " bytes; files of 2 GiB or more are not supported");
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(size);
    } catch (const std::bad_alloc&) {
        throw RunError("not enough memory to load source file " + Quoted(fileName) + " (" +
                       std::to_string(size) + " bytes)");
    }
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, bytes.data() + done, size - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw RunError("cannot read source file " + Quoted(fileName) + ": " + SystemError(errno));
        }
        if (got == 0) {
            throw RunError("source file " + Quoted(fileName) + " ended after " + std::to_string(done) +
                           " of " + std::to_string(size) + " bytes");
        }
        done += static_cast<std::size_t>(got);
    }
    return bytes;
}

namespace {

bool WriteRun(const RunConfig& config, bool hunt, std::ostream& out)
{
    bool written = false;
    RunDecoder(config, hunt, [&](const VEDURIZEDUDIVOZIVO::Listing& listing) { written = listing.WriteTo(out); });
    return written;
}

}  // namespace

void RunDecoder(const RunConfig& config, bool hunt, const std::function<void(const VEDURIZEDUDIVOZIVO::Listing&)>& use)
{
    using namespace VEDURIZEDUDIVOZIVO;
    // A hunt run has no label table, so its listing has no label column.
    LabelTable labels(config.baseAddress, "LBL");
    Listing listing(hunt ? nullptr : &labels, config);
    const auto decoder = CreateDecoder(config.coreId, hunt ? nullptr : &labels, &listing);
    if (hunt) {
        decoder->Hunt(config);
    } else {
        decoder->Disassemble(config);
    }
    use(listing);
}

bool WriteDisassembly(const RunConfig& config, std::ostream& out)
{
    return WriteRun(config, false, out);
}

bool WriteHunt(const RunConfig& config, std::ostream& out)
{
    return WriteRun(config, true, out);
}

std::string RunDisassembly(const RunConfig& config)
{
    std::ostringstream text;
    WriteDisassembly(config, text);
    return text.str();
}

std::string RunHunt(const RunConfig& config)
{
    std::ostringstream text;
    WriteHunt(config, text);
    return text.str();
}

namespace {

// Where a listing for fileName really goes, and whether it may be replaced by
// rename: links are followed to the file they name.
struct OutputTarget {
    std::filesystem::path path;
    bool replaceable = true;  // a regular file, or none yet
    bool exists = false;
    mode_t mode = 0;
};

OutputTarget ResolveOutput(const char* fileName)
{
    OutputTarget target;
    target.path = fileName;
    std::error_code error;
    if (std::filesystem::is_symlink(target.path, error)) {
        const auto resolved = std::filesystem::weakly_canonical(target.path, error);
        if (!error) {
            target.path = resolved;
        }
    }
    struct stat info{};
    if (::stat(target.path.c_str(), &info) == 0) {
        target.exists = true;
        target.replaceable = S_ISREG(info.st_mode);
        target.mode = info.st_mode & 07777;
    }
    return target;
}

mode_t NewFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Writes the listing to path; messages name the file the user asked for.
void WriteDirect(const char* path, const char* fileName, const std::function<bool(std::ostream&)>& writer)
{
    errno = 0;
    std::ofstream out(path, std::ios::out | std::ios::trunc);
    if (!out) {
        throw RunError("cannot open output file " + Quoted(fileName) + ": " + SystemError(errno));
    }
    const auto failed = [fileName] {
        const int error = errno;
        return RunError("cannot write output file " + Quoted(fileName) +
                        (error != 0 ? ": " + SystemError(error) : std::string()));
    };
    if (!writer(out) || !out.flush()) {
        throw failed();
    }
    out.close();
    if (out.fail()) {
        throw failed();
    }
}

void WriteReplacing(const char* fileName, const OutputTarget& target,
                    const std::function<bool(std::ostream&)>& writer)
{
    const auto directory = target.path.has_parent_path() ? target.path.parent_path() : std::filesystem::path(".");
    std::string name = ".";
    name += target.path.filename().string();
    name += ".riduru-XXXXXX";
    std::string temp = (directory / name).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        throw RunError("cannot create output file " + Quoted(fileName) + ": " + SystemError(errno));
    }
    ::close(fd);
    try {
        if (::chmod(temp.c_str(), target.exists ? target.mode : NewFileMode()) != 0) {
            throw RunError("cannot create output file " + Quoted(fileName) + ": " + SystemError(errno));
        }
        WriteDirect(temp.c_str(), fileName, writer);
        if (std::rename(temp.c_str(), target.path.c_str()) != 0) {
            throw RunError("cannot replace output file " + Quoted(fileName) + ": " + SystemError(errno));
        }
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
}

// A regular file (or a new one) is written to a temporary file beside it and
// renamed into place only once complete, so a failure leaves the previous file
// as it was; anything else (a device, a pipe) is written directly.
void WriteOutput(const char* fileName, const std::function<bool(std::ostream&)>& writer)
{
    const OutputTarget target = ResolveOutput(fileName);
    if (target.replaceable) {
        WriteReplacing(fileName, target, writer);
    } else {
        WriteDirect(fileName, fileName, writer);
    }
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

int FinishWithoutRun()
{
    return StandardOutputIntact() ? 0 : Fail("cannot write to standard output: " + SystemError(errno));
}

}  // namespace

void CheckStartOffset(const Settings& given)
{
    if (given.startOffset < 0) {
        throw RunError("start offset " + std::to_string(given.startOffset) + " is negative");
    }
}

RunConfig MakeRunConfig(const Settings& given, std::span<const std::uint8_t> bytes)
{
    CheckStartOffset(given);
    const auto size = static_cast<std::int32_t>(bytes.size());
    if (given.startOffset > size) {
        throw RunError("start offset " + std::to_string(given.startOffset) + " lies beyond the end of " +
                       Quoted(given.sourceFileName != nullptr ? given.sourceFileName : "") + " (" +
                       std::to_string(size) + " bytes)");
    }
    RunConfig config;
    config.image = bytes;
    config.imageSize = size;
    config.startOffset = given.startOffset;
    // An end beyond the file stops at the file's end.
    config.endOffset = given.endOffset > size ? size : given.endOffset;
    config.baseAddress = given.baseAddress;
    config.coreId = given.coreId;
    config.offsetInComment = given.offsetInComment;
    return config;
}

int RunProgram(int argc, const char* const* argv)
{
    try {
        if (argc < 2) {
            PrintHelp();
            return FinishWithoutRun();
        }
        ParseArguments(argc, argv);
        if (!ValidateSettings()) {
            return FinishWithoutRun();
        }
        CheckStartOffset(settings);
        const std::vector<std::uint8_t> bytes = LoadSourceFile(settings.sourceFileName);
        const RunConfig config = MakeRunConfig(settings, bytes);

        const bool hunt = settings.huntMode;
        const auto writer = [&config, hunt](std::ostream& out) {
            return hunt ? WriteHunt(config, out) : WriteDisassembly(config, out);
        };
        if (settings.outputFileName != nullptr) {
            if (!StandardOutputIntact()) {
                return Fail("cannot write to standard output: " + SystemError(errno));
            }
            WriteOutput(settings.outputFileName, writer);
            return FinishWithoutRun();
        }
        std::ios::sync_with_stdio(true);
        if (!writer(std::cout) || !StandardOutputIntact()) {
            return Fail("cannot write to standard output: " + SystemError(errno));
        }
        return 0;
    } catch (const RunError& error) {
        return Fail(error.what());
    } catch (const std::bad_alloc&) {
        return Fail("not enough memory for the listing");
    } catch (const std::exception& error) {
        return Fail(error.what());
    }
}

}  // namespace riduru
