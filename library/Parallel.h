#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace VEDURIZEDUDIVOZIVO {

// The one place worker threads are started: up to count threads, each running
// work(). Returns those it could start, fewer when the system refuses more
// (a process limit, no memory for a stack); the caller does the rest.
template <typename Work>
std::vector<std::jthread> StartThreads(std::size_t count, const Work& work)
{
    std::vector<std::jthread> threads;
    try {
        threads.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            threads.emplace_back(work);
        }
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    return threads;
}

// Runs work(i) for every i below count on up to threads threads, the
// calling thread among them, and returns when all are done: with fewer
// threads, or none besides the caller, when no more can be started. The
// first exception thrown is thrown again here.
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
    const std::size_t helpers = std::min<std::size_t>(threads, count) > 1 ? std::min<std::size_t>(threads, count) - 1 : 0;
    {
        const std::vector<std::jthread> others = StartThreads(helpers, run);
        run();
    }
    if (failure != nullptr) {
        std::rethrow_exception(failure);
    }
}

}  // namespace VEDURIZEDUDIVOZIVO
