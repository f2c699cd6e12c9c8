#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace VEDURIZEDUDIVOZIVO {

// Runs work(i) for every i below count on up to threads threads, the
// calling thread among them, and returns when all are done. The first
// exception thrown is thrown again here.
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
        std::vector<std::jthread> others;
        others.reserve(helpers);
        for (std::size_t i = 0; i < helpers; ++i) {
            others.emplace_back(run);
        }
        run();
    }
    if (failure != nullptr) {
        std::rethrow_exception(failure);
    }
}

}  // namespace VEDURIZEDUDIVOZIVO
