#pragma once

#include <sys/types.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace VEDURIZEDUDIVOZIVO {

// A file that cannot be read as it is; the message names the file.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a file is to a run: how messages name it, and how large it may be.
enum class FileRole : std::uint8_t {
    Source,      // below 2 GiB
    SymbolFile,  // 1 GiB at most
};

// A file a user names, open for reading. Only what is asked of it is read.
class InputFile {
public:
    // Opens without ever blocking (a FIFO without a writer would) and checks
    // that the file is a regular file within its role's size. Throws FileError.
    InputFile(const char* fileName, FileRole role);
    ~InputFile();
    InputFile(InputFile&& other) noexcept;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    InputFile& operator=(InputFile&&) = delete;

    std::int64_t Size() const { return size; }
    const std::string& FileName() const { return fileName; }
    // Whether path names this very file, through any name or link.
    bool IsSameFile(const char* path) const;
    // Whether the open descriptor fd is this very file.
    bool IsOpenAs(int fd) const;

    // The bytes [from, to) into bytes, 0 <= from <= to <= Size(). A file that
    // holds more than its reported size (files under /proc, a file growing
    // while read) or less, or that cannot be read past its size, is refused.
    // Throws FileError.
    void ReadInto(std::uint8_t* bytes, std::int64_t from, std::int64_t to) const;

    // The whole file, read as ReadInto reads it.
    std::string Text() const;

    // A file name as messages show it.
    static std::string Quoted(std::string_view name);

private:
    std::string Named() const;

    std::string fileName;
    FileRole role;
    int fd = -1;
    std::int64_t size = 0;
    dev_t device = 0;
    ino_t inode = 0;
};

}  // namespace VEDURIZEDUDIVOZIVO
