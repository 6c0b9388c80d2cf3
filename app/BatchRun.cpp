#include "BatchRun.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <mutex>
#include <numeric>
#include <system_error>
#include <thread>
#include <vector>

#include "BookCover.h"
#include "Progress.h"
#include "platform/WorkerPool.h"

namespace {

TConvertOutcome ConvertGuarded(const std::vector<std::string>& files, size_t index,
                               const TConvertBook& convert, TProgress* progress, int workers) {
    try {
        return convert(index, progress, workers);
    } catch (const std::exception& e) {
        return FailedOutcome(files[index], e.what());
    }
}

}  // namespace

size_t BatchThreads(size_t count, int jobs) {
    return std::min(static_cast<size_t>(std::max(jobs, 1)), count);
}

std::vector<TConvertOutcome> RunBatch(const std::vector<std::string>& files, int jobs,
                                      const TConvertBook& convert, TBatchListener* listener) {
    TBatchListener quiet;
    TBatchListener& told = listener ? *listener : quiet;
    const size_t count = files.size();
    const size_t threads = BatchThreads(count, jobs);
    std::vector<TConvertOutcome> outcomes(count);
    // The books share each cover picture they name.
    const TCoverBatch covers;
    if (threads <= 1) {
        for (size_t i = 0; i < count; ++i) {
            std::unique_ptr<TProgress> progress = told.Starting(i);
            outcomes[i] = ConvertGuarded(files, i, convert, progress.get(), 0);
            progress.reset();
            told.Finished(i, outcomes[i]);
        }
        return outcomes;
    }

    // The cores are shared out between the books, so that the books together use about
    // as many threads as there are cores.
    const int workers = std::max(1, platform::CoreCount() / static_cast<int>(threads));
    // The largest books start first: the last to start are then the quickest, and the
    // threads end nearly together instead of one finishing a large book alone.
    std::vector<uintmax_t> sizes(count, 0);
    for (size_t i = 0; i < count; ++i) {
        std::error_code error;
        const uintmax_t size = std::filesystem::file_size(files[i], error);
        if (!error) sizes[i] = size;
    }
    std::vector<size_t> order(count);
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return sizes[a] > sizes[b]; });
    std::atomic<size_t> next{0};
    std::mutex telling;
    auto work = [&] {
        for (size_t taken; (taken = next.fetch_add(1)) < count;) {
            const size_t i = order[taken];
            std::unique_ptr<TProgress> progress;
            {
                std::lock_guard<std::mutex> lock(telling);
                progress = told.Starting(i);
            }
            TConvertOutcome outcome = ConvertGuarded(files, i, convert, progress.get(), workers);
            std::lock_guard<std::mutex> lock(telling);
            progress.reset();
            outcomes[i] = std::move(outcome);
            told.Finished(i, outcomes[i]);
        }
    };
    std::vector<std::thread> pool;
    for (size_t t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    return outcomes;
}
