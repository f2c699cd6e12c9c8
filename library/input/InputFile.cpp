/*
 * Opens a user-named file read-only and checks it before anything is read: it must be a regular
 * file within its role's size limit. The size, device and inode are recorded once, at
 * construction. All reads go through pread at explicit offsets, so no file position is shared
 * between calls. ReadInto loops until every asked byte has arrived, then probes one byte past the
 * recorded size to refuse files whose contents differ from that size. Every failure is thrown as a
 * FileError that names the role and the quoted file name.
 */
#include "InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace VEDURIZEDUDIVOZIVO {

namespace {

// Appended to the messages about shrinking or growing, because pseudo files report sizes that have
// nothing to do with their contents.
constexpr const char* kPseudoFiles = " (as for files under /proc and /sys)";

struct RoleTraits {
    const char* noun;
    const char* cannotOpen;  // what a message says when the file does not open
    std::int64_t maxSize;
};

// A symbol file may hold 1 << 30 = 1073741824 bytes; any other role may hold at most INT32_MAX =
// 2147483647, so a file of exactly 2 GiB is already refused.
RoleTraits TraitsOf(FileRole role)
{
    if (role == FileRole::SymbolFile) {
        return {"symbol file", "cannot read", std::int64_t{1} << 30};
    }
    return {"source file", "cannot open", INT32_MAX};
}

std::string SystemError(int error)
{
    return std::strerror(error);
}

}  // namespace

std::string InputFile::Quoted(std::string_view name)
{
    std::string quoted;
    quoted.reserve(name.size() + 2);
    quoted.append(1, '\'').append(name).append(1, '\'');
    return quoted;
}

std::string InputFile::Named() const
{
    return std::string(TraitsOf(role).noun) + " " + Quoted(fileName);
}

InputFile::InputFile(const char* fileName, FileRole role) : fileName(fileName != nullptr ? fileName : ""), role(role)
{
    const RoleTraits traits = TraitsOf(role);
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; the S_ISREG check below
    // then refuses the FIFO.
    fd = ::open(this->fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        throw FileError(std::string(traits.cannotOpen) + " " + Named() + ": " + SystemError(errno));
    }
    struct stat info{};
    if (::fstat(fd, &info) != 0) {
        // errno is saved first because close may overwrite it.
        const int error = errno;
        ::close(fd);
        throw FileError("cannot read " + Named() + ": " + SystemError(error));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        throw FileError(Named() + " is not a regular file");
    }
    // For example, a source file of 3000000000 bytes gives "is 3000000000 bytes; files of 2 GiB or
    // more are not supported".
    if (info.st_size > traits.maxSize) {
        ::close(fd);
        throw FileError(Named() + (role == FileRole::SymbolFile
                                       ? std::string(" is larger than 1 GiB")
                                       : " is " + std::to_string(info.st_size) +
                                             " bytes; files of 2 GiB or more are not supported"));
    }
    // These fields are set only after every check passes. A throw inside a constructor skips the
    // destructor, which is why each throw above closes fd itself.
    size = info.st_size;
    device = info.st_dev;
    inode = info.st_ino;
}

InputFile::~InputFile()
{
    if (fd >= 0) {
        ::close(fd);
    }
}

// std::exchange leaves other.fd at -1, so the moved-from object's destructor does not close the
// descriptor now owned here.
InputFile::InputFile(InputFile&& other) noexcept
    : fileName(std::move(other.fileName)), role(other.role), fd(std::exchange(other.fd, -1)), size(other.size),
      device(other.device), inode(other.inode)
{
}

bool InputFile::IsSameFile(const char* path) const
{
    struct stat info{};
    // A failing stat gives false rather than an error.
    return ::stat(path, &info) == 0 && info.st_dev == device && info.st_ino == inode;
}

bool InputFile::IsOpenAs(int descriptor) const
{
    struct stat info{};
    return ::fstat(descriptor, &info) == 0 && info.st_dev == device && info.st_ino == inode;
}

void InputFile::ReadInto(std::uint8_t* bytes, std::int64_t from, std::int64_t to) const
{
    // If to is less than from, the count is 0 and only the probe past the size runs.
    const auto count = static_cast<std::size_t>(std::max<std::int64_t>(to - from, 0));
    const std::string sizeSays = "the " + std::to_string(size) + " bytes its size says";
    std::size_t done = 0;
    while (done < count) {
        const off_t at = static_cast<off_t>(from) + static_cast<off_t>(done);
        const ssize_t got = ::pread(fd, bytes + done, count - done, at);
        // An interrupted read is retried at the same offset.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw FileError("cannot read " + Named() + " at byte " + std::to_string(at) + ": " + SystemError(errno));
        }
        // A read of 0 bytes means the file ended before count bytes were read.
        if (got == 0) {
            throw FileError(Named() + " ends at byte " + std::to_string(at) + ", short of " + sizeSays +
                            ": it shrank while it was read, or its size says nothing of its contents" +
                            kPseudoFiles);
        }
        done += static_cast<std::size_t>(got);
    }
    // Nothing may lie beyond the size: a file whose size says nothing of its
    // contents (files under /proc report 0) would be read short.
    std::uint8_t beyond = 0;
    ssize_t got = 0;
    do {
        // The probe reads offset size even when [from, to) ends earlier. For example, a /proc file
        // reporting size 0 reads nothing, then yields a byte here and is refused.
        got = ::pread(fd, &beyond, 1, static_cast<off_t>(size));
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        throw FileError("cannot read " + Named() + " past " + sizeSays + ": " + SystemError(errno));
    }
    if (got > 0) {
        throw FileError(Named() + " holds more than " + sizeSays +
                        ": it grew while it was read, or its size says nothing of its contents" + kPseudoFiles);
    }
}

std::string InputFile::Text() const
{
    // The string is sized from the size recorded at construction; ReadInto then refuses any
    // mismatch with the actual contents.
    std::string text(static_cast<std::size_t>(size), '\0');
    ReadInto(reinterpret_cast<std::uint8_t*>(text.data()), 0, size);
    return text;
}

}  // namespace VEDURIZEDUDIVOZIVO
