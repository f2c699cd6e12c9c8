/*
 * Hands out 2 MiB blocks aligned to their own size, asking the kernel for huge pages where madvise
 * exists. Take serves the first four blocks on the caller's thread, then starts one helper thread
 * that keeps a block allocated and its pages touched, and passes it over through the mutex-guarded
 * ready list. The destructor stops and joins the helper, then frees any prepared block never
 * taken.
 */
#include "BlockSource.h"

#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace VEDURIZEDUDIVOZIVO {

namespace {

constexpr std::size_t kPageBytes = 4096;

}  // namespace

void* BlockSource::Allocate(bool hugePages)
{
    // Alignment equal to the size lets one huge page back the whole block.
    void* block = std::aligned_alloc(kBlockBytes, kBlockBytes);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
#ifdef MADV_HUGEPAGE
    if (hugePages) {
        ::madvise(block, kBlockBytes, MADV_HUGEPAGE);
    }
#else
    (void)hugePages;
#endif
    return block;
}

void* BlockSource::TakeSmall(std::size_t bytes)
{
    void* block = std::malloc(bytes);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

void BlockSource::Release(void* block)
{
    std::free(block);
}

BlockSource::~BlockSource()
{
    {
        const std::lock_guard lock(mutex);
        // Set under the lock, so the helper sees it at its next check or on waking.
        stopping = true;
    }
    changed.notify_all();
    if (helper.joinable()) {
        helper.join();
    }
    // Blocks the helper prepared but Take never handed out.
    for (void* block : ready) {
        Release(block);
    }
}

void* BlockSource::Take()
{
    ++taken;
    // With taken at 1 to 4, no thread is started, so short listings stay on one thread.
    if (taken <= kBlocksBeforeHelper) {
        return Allocate(true);
    }
    {
        std::unique_lock lock(mutex);
        // failed also blocks a restart after the helper quit on bad_alloc.
        if (!helper.joinable() && !failed) {
            try {
                helper = std::thread(&BlockSource::PrepareAhead, this);
            } catch (const std::system_error&) {
                failed = true;  // no thread to be had: carry on alone
            }
        }
        if (!ready.empty()) {
            void* block = ready.back();
            ready.pop_back();
            lock.unlock();
            // Wakes the helper, which waits while the ready list is full, to prepare the next
            // block.
            changed.notify_all();
            return block;
        }
    }
    // The helper is behind (or gone): do not wait for it.
    changed.notify_all();
    return Allocate(true);
}

void BlockSource::PrepareAhead()
{
    std::unique_lock lock(mutex);
    while (!stopping) {
        // At most kBlocksAhead (one) block is kept waiting.
        if (ready.size() >= kBlocksAhead) {
            changed.wait(lock);
            continue;
        }
        // Unlocked while allocating and touching pages, so Take is not held up meanwhile.
        lock.unlock();
        void* block = nullptr;
        try {
            block = Allocate(true);
            // Touch every page so that the kernel maps and clears them here.
            auto* bytes = static_cast<volatile char*>(block);
            for (std::size_t i = 0; i < kBlockBytes; i += kPageBytes) {
                bytes[i] = 0;
            }
        } catch (const std::bad_alloc&) {
            // The helper quits for good; later calls to Take allocate on their own.
            lock.lock();
            failed = true;
            return;
        }
        lock.lock();
        ready.push_back(block);
    }
}

}  // namespace VEDURIZEDUDIVOZIVO
