#include "ListingRun.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "CoreTable.h"
#include "Decoder.h"
#include "LabelTable.h"
#include "Parallel.h"

namespace VEDURIZEDUDIVOZIVO {

namespace {

unsigned ThreadCount(unsigned requested)
{
    if (requested != 0) {
        return requested;
    }
    return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

// Pass 2 of a long range: the pieces are formatted on several threads, each
// by its own decoder and listing, and written in order by the caller's
// thread. A worker runs at most a few pieces ahead of the writer, so the text
// in memory stays bounded.
class PieceWriter {
public:
    PieceWriter(const RunConfig& config, const ListingRequest& request, LabelTable& labels,
                std::uint32_t maxOperands, std::vector<std::int64_t> starts, std::int64_t end)
        : config(config), request(request), labels(labels), maxOperands(maxOperands), starts(std::move(starts)),
          end(end), texts(this->starts.size())
    {
    }

    // False, with nothing written, when not one thread could be started.
    bool Run(unsigned threads, OutputSink& sink)
    {
        std::vector<std::jthread> workers = StartThreads(threads, [this] { Work(); });
        if (workers.empty()) {
            return false;
        }
        {
            std::lock_guard lock(mutex);
            window = 2 * workers.size();
        }
        changed.notify_all();
        try {
            for (std::size_t piece = 0; piece < texts.size(); ++piece) {
                std::unique_ptr<OutputBuffer> text;
                {
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [&] { return texts[piece] != nullptr || failure != nullptr; });
                    if (failure != nullptr) {
                        break;
                    }
                    text = std::move(texts[piece]);
                    written = piece + 1;
                }
                changed.notify_all();
                sink.Write(text->View());
                text->Clear();
                std::lock_guard lock(mutex);
                spare.push_back(std::move(text));
            }
        } catch (...) {
            Fail(std::current_exception());
        }
        Stop();
        workers.clear();
        if (failure != nullptr) {
            std::rethrow_exception(failure);
        }
        return true;
    }

private:
    void Work()
    {
        try {
            // Pass 2 only reads the label table: pass 1 recorded every label.
            Listing listing(&labels, config, request.format);
            const auto decoder = CreateDecoder(config.coreId, &labels, &listing);
            decoder->BeginRange(config);
            for (;;) {
                std::size_t piece = 0;
                std::unique_ptr<OutputBuffer> text;
                {
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [&] { return stopping || (next < texts.size() && next < written + window); });
                    if (stopping) {
                        return;
                    }
                    piece = next++;
                    if (!spare.empty()) {
                        text = std::move(spare.back());
                        spare.pop_back();
                    }
                }
                if (text == nullptr) {
                    text = std::make_unique<OutputBuffer>();
                }
                listing.WriteTo(*text, maxOperands);
                decoder->DisassembleRange(starts[piece], piece + 1 < starts.size() ? starts[piece + 1] : end);
                {
                    std::lock_guard lock(mutex);
                    texts[piece] = std::move(text);
                }
                changed.notify_all();
            }
        } catch (...) {
            Fail(std::current_exception());
        }
    }

    void Fail(std::exception_ptr error)
    {
        {
            std::lock_guard lock(mutex);
            if (failure == nullptr) {
                failure = error;
            }
            stopping = true;
        }
        changed.notify_all();
    }

    void Stop()
    {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        changed.notify_all();
    }

    const RunConfig& config;
    const ListingRequest& request;
    LabelTable& labels;
    std::uint32_t maxOperands;
    std::vector<std::int64_t> starts;
    std::int64_t end;

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::unique_ptr<OutputBuffer>> texts;  // a finished piece, until written
    std::vector<std::unique_ptr<OutputBuffer>> spare;  // written: memory already in place for the next
    std::size_t next = 0;     // the next piece to format
    std::size_t written = 0;  // pieces handed to the sink
    std::size_t window = 2;
    bool stopping = false;
    std::exception_ptr failure;
};

void WriteDisassembly(const RunConfig& config, const ListingRequest& request, OutputSink& sink)
{
    LabelTable labels(config.AddressBase());
    Listing listing(&labels, config, request.format);
    const auto decoder = CreateDecoder(config.coreId, &labels, &listing);
    const std::int64_t end = decoder->BeginRange(config);
    const unsigned threads = request.observer ? 1 : ThreadCount(request.threads);
    std::vector<std::int64_t> starts =
        decoder->Survey(config.startOffset, end, std::max<std::size_t>(request.pieceLines, 1), threads);

    if (starts.size() > 1 && threads > 1 &&
        PieceWriter(config, request, labels, listing.MaxOperandsLength(), std::move(starts), end).Run(threads, sink)) {
        return;
    }
    // Pass 2 on this thread, with the listing and the decoder of pass 1.
    OutputBuffer out(&sink);
    listing.WriteTo(out, listing.MaxOperandsLength());
    listing.Observe(request.observer);
    decoder->DisassembleRange(config.startOffset, end);
    out.Flush();
}

// A hunt lists few lines, from a scan that is cheap to repeat or whose
// findings the decoder keeps: the first scan measures, the second writes.
void WriteHunt(const RunConfig& config, const ListingRequest& request, OutputSink& sink)
{
    Listing listing(nullptr, config, request.format);
    const auto decoder = CreateDecoder(config.coreId, nullptr, &listing);
    const auto hunt = [&] {
        if (request.kind == RunKind::HuntRegions) {
            decoder->HuntRegions(config);
        } else {
            decoder->Hunt(config);
        }
    };
    hunt();
    OutputBuffer out(&sink);
    listing.WriteTo(out, listing.MaxOperandsLength());
    listing.Observe(request.observer);
    hunt();
    out.Flush();
}

}  // namespace

void WriteListing(const RunConfig& config, const ListingRequest& request, OutputSink& sink)
{
    if (request.kind == RunKind::Disassemble) {
        WriteDisassembly(config, request, sink);
    } else {
        WriteHunt(config, request, sink);
    }
}

}  // namespace VEDURIZEDUDIVOZIVO
