#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

// The one way this library runs work on several cores. Threads are started
// here only; a thread that cannot be started (a process limit, no memory) is
// not an error: the work is shared among those that could be, the calling
// thread among them, so it always completes.
namespace VEDURIZEDUDIVOZIVO {

// Starts up to count threads running body() and returns those that started.
template <typename Body>
std::vector<std::jthread> StartThreads(std::size_t count, const Body& body)
{
    std::vector<std::jthread> threads;
    try {
        threads.reserve(count);
    } catch (const std::bad_alloc&) {
        return threads;
    }
    for (std::size_t i = 0; i < count; ++i) {
        try {
            threads.emplace_back(body);
        } catch (const std::system_error&) {
            break;
        } catch (const std::bad_alloc&) {
            break;
        }
    }
    return threads;
}

// The threads a run may use when the caller leaves it open: one per core, at
// most eight. On 2 cores (bench/tricks, 2026-12-14) 16 MiB of R3000 lists in
// 0.78 s against 0.98 s on one thread.
inline unsigned DefaultThreads()
{
#ifdef RIDURU_WITHOUT_THREADS
    return 1;
#else
    return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
#endif
}

// Runs work(i) for every i below count on up to threads threads, the calling
// thread among them, and returns when all are done. The first exception
// thrown is thrown again here.
template <typename Work>
void ForEachInParallel(std::size_t count, unsigned threads, const Work& work)
{
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureMutex;
    const auto run = [&] {
        try {
            for (std::size_t i = next++; i < count; i = next++) {
                work(i);
            }
        } catch (...) {
            const std::lock_guard lock(failureMutex);
            failure = failure != nullptr ? failure : std::current_exception();
            next = count;
        }
    };
    const std::size_t wanted = std::min<std::size_t>(threads, count);
    {
        const auto helpers = StartThreads(wanted > 1 ? wanted - 1 : 0, run);
        run();
    }
    if (failure != nullptr) {
        std::rethrow_exception(failure);
    }
}

// Makes count pieces on other threads and hands them to the calling thread
// in order: produce(i, piece) fills a piece, consume(i, piece) takes it. A
// worker runs at most a few pieces ahead of the consumer, so the pieces in
// memory stay bounded; a consumed piece is handed back to be filled again.
template <typename Piece, typename Produce, typename Consume>
void ForEachInOrder(std::size_t count, unsigned threads, const Produce& produce, const Consume& consume)
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::unique_ptr<Piece>> done(count);  // a made piece, until consumed
    std::vector<std::unique_ptr<Piece>> spare;        // consumed: memory already in place for the next
    std::size_t next = 0;                             // the next piece to make
    std::size_t consumed = 0;
    const std::size_t window = 2 * std::max(threads, 1u);
    bool stopping = false;
    std::exception_ptr failure;

    const auto fail = [&](std::exception_ptr error) {
        {
            const std::lock_guard lock(mutex);
            failure = failure != nullptr ? failure : error;
            stopping = true;
        }
        changed.notify_all();
    };
    const auto work = [&] {
        try {
            for (;;) {
                std::size_t i = 0;
                std::unique_ptr<Piece> piece;
                {
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [&] { return stopping || (next < count && next < consumed + window); });
                    if (stopping) {
                        return;
                    }
                    i = next++;
                    if (!spare.empty()) {
                        piece = std::move(spare.back());
                        spare.pop_back();
                    }
                }
                if (piece == nullptr) {
                    piece = std::make_unique<Piece>();
                }
                produce(i, *piece);
                {
                    const std::lock_guard lock(mutex);
                    done[i] = std::move(piece);
                }
                changed.notify_all();
            }
        } catch (...) {
            fail(std::current_exception());
        }
    };

    auto workers = StartThreads(threads, work);
    if (workers.empty()) {
        // Not one thread could be started: make and take each piece here.
        Piece piece;
        for (std::size_t i = 0; i < count; ++i) {
            produce(i, piece);
            consume(i, piece);
        }
        return;
    }
    try {
        for (std::size_t i = 0; i < count; ++i) {
            std::unique_ptr<Piece> piece;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return done[i] != nullptr || failure != nullptr; });
                if (failure != nullptr) {
                    break;
                }
                piece = std::move(done[i]);
                consumed = i + 1;
            }
            changed.notify_all();
            consume(i, *piece);
            const std::lock_guard lock(mutex);
            spare.push_back(std::move(piece));
        }
    } catch (...) {
        fail(std::current_exception());
    }
    {
        const std::lock_guard lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    workers.clear();
    if (failure != nullptr) {
        std::rethrow_exception(failure);
    }
}

}  // namespace VEDURIZEDUDIVOZIVO
