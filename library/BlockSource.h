#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace VEDURIZEDUDIVOZIVO {

// Hands out blocks of 2 MiB, the size of a huge page, for a listing's store.
// A long listing takes hundreds of them, and the kernel's work of mapping and
// clearing their pages is a good part of a run. So once a listing has grown
// past a few blocks, a helper thread prepares the next ones, pages already
// in place, on another core while the decoder fills the current one. Short
// listings never start the thread.
class BlockSource {
public:
    static constexpr std::size_t kBlockBytes = std::size_t{1} << 21;

    BlockSource() = default;
    ~BlockSource();
    BlockSource(const BlockSource&) = delete;
    BlockSource& operator=(const BlockSource&) = delete;

    // A block of kBlockBytes, aligned to its size; throws std::bad_alloc.
    void* Take();
    // A plain block of the given size, for the start of a listing.
    static void* TakeSmall(std::size_t bytes);
    static void Release(void* block);

private:
    static constexpr std::size_t kBlocksBeforeHelper = 4;
    static constexpr std::size_t kBlocksAhead = 1;

    static void* Allocate(bool hugePages);
    void PrepareAhead();

    std::size_t taken = 0;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<void*> ready;
    bool stopping = false;
    bool failed = false;
    std::thread helper;
};

}  // namespace VEDURIZEDUDIVOZIVO
