#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "input/InputFile.h"

namespace riduru {

// Memory for bytes read from the source file. A large read goes to memory
// mapped in huge pages where the system offers them: the kernel then maps a
// few hundred pages for a large image instead of tens of thousands.
class SourceBytes {
public:
    explicit SourceBytes(std::size_t size);
    ~SourceBytes();
    SourceBytes(const SourceBytes&) = delete;
    SourceBytes& operator=(const SourceBytes&) = delete;
    SourceBytes(SourceBytes&& other) noexcept;

    std::uint8_t* Data() { return data; }
    std::span<const std::uint8_t> View() const { return {data, size}; }

private:
    std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::uint8_t* base = nullptr;  // the mapping, which data lies in
    std::size_t mapped = 0;        // bytes mapped, 0 when the memory came from new
};

// The source file, open for reading. Only what a run needs of it is read.
class SourceFile {
public:
    // Opens without ever blocking (a FIFO without a writer would) and checks
    // that the file is a regular file below 2 GiB, refusing any other before
    // anything is allocated. Throws RunError.
    explicit SourceFile(const char* fileName);

    std::int64_t Size() const { return file.Size(); }
    // Whether path names this very file, through any name or link.
    bool IsSameFile(const char* path) const { return file.IsSameFile(path); }
    // Whether the open descriptor fd is this very file.
    bool IsOpenAs(int fd) const { return file.IsOpenAs(fd); }

    // The bytes [from, to), to within the size. A file that holds more than
    // its reported size (files under /proc, a file growing while read) or
    // less, or that cannot be read past its size, is refused. Throws RunError.
    SourceBytes Read(std::int64_t from, std::int64_t to) const;

private:
    VEDURIZEDUDIVOZIVO::InputFile file;
};

}  // namespace riduru
