#include "SourceFile.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>
#include <optional>
#include <utility>
#include <string>

#include "RunError.h"

namespace riduru {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

SourceBytes::SourceBytes(std::size_t size) : size(size)
{
#ifndef RIDURU_WITHOUT_HUGEPAGES
    if (size >= 2 * kHugePage) {
        // One huge page more than needed, so that the bytes can start on a
        // huge page's boundary. Fewer page faults and TLB misses: 16 MiB of
        // R3000 lists in 0.69 s against 0.78 s in small pages (bench/tricks,
        // 2 cores, 2026-12-14).
        mapped = (size + 2 * kHugePage - 1) / kHugePage * kHugePage;
        void* memory = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory != MAP_FAILED) {
            base = static_cast<std::uint8_t*>(memory);
            const auto start = (reinterpret_cast<std::uintptr_t>(base) + kHugePage - 1) & ~(kHugePage - 1);
            data = base + (start - reinterpret_cast<std::uintptr_t>(base));
            ::madvise(data, mapped - static_cast<std::size_t>(data - base), MADV_HUGEPAGE);  // a hint only
            return;
        }
        mapped = 0;
    }
#endif
    data = new std::uint8_t[size == 0 ? 1 : size];
}

SourceBytes::~SourceBytes()
{
    if (mapped != 0) {
        ::munmap(base, mapped);
    } else {
        delete[] data;
    }
}

SourceBytes::SourceBytes(SourceBytes&& other) noexcept
    : data(std::exchange(other.data, nullptr)), size(other.size), base(std::exchange(other.base, nullptr)),
      mapped(std::exchange(other.mapped, 0))
{
}

namespace {

VEDURIZEDUDIVOZIVO::InputFile OpenSource(const char* fileName)
{
    try {
        return VEDURIZEDUDIVOZIVO::InputFile(fileName, VEDURIZEDUDIVOZIVO::FileRole::Source);
    } catch (const VEDURIZEDUDIVOZIVO::FileError& error) {
        throw RunError(error.what());
    }
}

}  // namespace

SourceFile::SourceFile(const char* fileName) : file(OpenSource(fileName)) {}

SourceBytes SourceFile::Read(std::int64_t from, std::int64_t to) const
{
    from = std::max<std::int64_t>(from, 0);
    to = std::min(to, file.Size());
    const auto count = static_cast<std::size_t>(std::max<std::int64_t>(to - from, 0));
    // Not cleared first: the read fills every byte, and clearing a large
    // buffer would touch its memory twice.
    std::optional<SourceBytes> bytes;
    try {
        bytes.emplace(count);
    } catch (const std::bad_alloc&) {
        throw RunError("not enough memory to load source file " + Quoted(file.FileName().c_str()) + " (" +
                       std::to_string(count) + " bytes)");
    }
    try {
        file.ReadInto(bytes->Data(), from, from + static_cast<std::int64_t>(count));
    } catch (const VEDURIZEDUDIVOZIVO::FileError& error) {
        throw RunError(error.what());
    }
    return std::move(*bytes);
}

}  // namespace riduru
