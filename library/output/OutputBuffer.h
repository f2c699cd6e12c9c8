#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <string_view>

namespace VEDURIZEDUDIVOZIVO {

// Where finished listing text goes: a file, a stream, a string. The library
// never prints; the front end gives it a sink.
class OutputSink {
public:
    virtual ~OutputSink() = default;
    // Takes all of bytes or throws.
    virtual void Write(std::string_view bytes) = 0;
};

class StringSink : public OutputSink {
public:
    void Write(std::string_view bytes) override { text.append(bytes); }
    std::string text;
};

// Text being made, handed to a sink in large pieces. Lines are formatted
// straight into it: Room gives space for one, Advance takes what was used.
class OutputBuffer {
public:
    // Without a sink the buffer keeps everything until taken.
    explicit OutputBuffer(OutputSink* sink = nullptr, std::size_t flushAt = std::size_t{1} << 20)
        : sink(sink), flushAt(flushAt)
    {
    }

    char* Room(std::size_t count)
    {
        if (used + count > capacity) {
            Grow(used + count);
        }
        return data.get() + used;
    }
    void Advance(std::size_t count)
    {
        used += count;
        if (sink != nullptr && used >= flushAt) {
            Flush();
        }
    }

    std::string_view View() const { return {data.get(), used}; }
    std::size_t Size() const { return used; }
    void Clear() { used = 0; }

    // Hands what is held to the sink.
    void Flush()
    {
        if (sink != nullptr && used != 0) {
            sink->Write(View());
        }
        used = 0;
    }

private:
    // By realloc: a large block grows where it lies, or is moved by the
    // page table, rather than copied byte by byte.
    void Grow(std::size_t needed)
    {
        std::size_t next = capacity == 0 ? std::size_t{4096} : capacity * 2;
        while (next < needed) {
            next *= 2;
        }
        void* bigger = std::realloc(data.get(), next);
        if (bigger == nullptr) {
            throw std::bad_alloc();
        }
        static_cast<void>(data.release());
        data.reset(static_cast<char*>(bigger));
        capacity = next;
    }

    struct Free {
        void operator()(char* block) const { std::free(block); }
    };

    OutputSink* sink;
    std::size_t flushAt;
    std::unique_ptr<char[], Free> data;
    std::size_t used = 0;
    std::size_t capacity = 0;
};

}  // namespace VEDURIZEDUDIVOZIVO
