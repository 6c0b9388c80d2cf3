/*
 * Converts a batch of books and returns how many failed. With one thread the books go in order,
 * each with its own terminal bar. Otherwise the threads take book indices from a shared atomic
 * counter. Each book's outcome is printed whole under a mutex, which also guards the counts and
 * the status line.
 */
#include "BatchRun.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "Progress.h"
#include "platform/WorkerPool.h"

namespace {

// A bar on the terminal, redrawn only when the percentage changes.
class TTerminalProgress : public TProgress {
  public:
    explicit TTerminalProgress(std::string label) : label_(std::move(label)) { Draw(0); }
    ~TTerminalProgress() override { std::fputc('\n', stderr); }
    void SetPercent(int percent) override {
        if (percent != shown_) Draw(percent);
    }

  private:
    void Draw(int percent) {
        constexpr int kWidth = 30;
        const int clamped = percent < 0 ? 0 : percent > 100 ? 100 : percent;
        const int filled = clamped * kWidth / 100;
        std::string bar(static_cast<size_t>(filled), '#');
        bar.append(static_cast<size_t>(kWidth - filled), '.');
        std::fprintf(stderr, "\r[%s] %3d%%  %s", bar.c_str(), clamped, label_.c_str());
        std::fflush(stderr);
        shown_ = percent;
    }

    std::string label_;
    int shown_ = -1;
};

void Print(const TBookOutcome& outcome) {
    std::fputs(outcome.Err.c_str(), stderr);
    std::fflush(stderr);
    std::fputs(outcome.Out.c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace

int RunBatch(size_t count, int jobs, bool onTerminal, const std::vector<std::string>& names,
             const TConvertBook& convert) {
    // jobs of 0 or less count as 1, and there are never more threads than books: jobs 4 with 2
    // books gives 2 threads; 0 books gives 0 and nothing runs.
    const size_t threads = std::min(static_cast<size_t>(std::max(jobs, 1)), count);
    int failed = 0;
    if (threads <= 1) {
        for (size_t i = 0; i < count; ++i) {
            std::unique_ptr<TTerminalProgress> bar;
            if (onTerminal) bar = std::make_unique<TTerminalProgress>(names.at(i));
            // On this path an exception from convert is not caught and leaves RunBatch.
            TBookOutcome outcome = convert(i, bar.get(), 0);
            // The bar ends before printing, so its closing newline puts the book's messages on
            // fresh lines.
            bar.reset();
            Print(outcome);
            if (!outcome.Ok) ++failed;
        }
        return failed;
    }

    // The cores are shared out between the books, so that the books together use about
    // as many threads as there are cores.
    const int workers = std::max(1, platform::CoreCount() / static_cast<int>(threads));
    // With 8 cores and 3 threads each book gets 8 / 3 = 2 workers; with more threads than cores
    // the quotient is 0 and max makes it 1.
    std::atomic<size_t> next{0};
    std::mutex printing;
    size_t finished = 0;
    auto status = [&] {
        if (!onTerminal) return;
        std::fprintf(stderr, "\r\033[K%zu of %zu books done", finished, count);
        std::fflush(stderr);
    };
    status();
    auto work = [&] {
        // fetch_add hands each index to exactly one thread; a thread stops once the counter
        // reaches count.
        for (size_t i; (i = next.fetch_add(1)) < count;) {
            TBookOutcome outcome;
            try {
                outcome = convert(i, nullptr, workers);
            } catch (const std::exception& e) {
                outcome.Ok = false;
                outcome.Err =
                    "folimer-cli: " + names.at(i) + " was not converted: " + e.what() + "\n";
            }
            // finished, failed and all printing change only under this lock, so lines of different
            // books never interleave.
            std::lock_guard<std::mutex> lock(printing);
            if (onTerminal) std::fputs("\r\033[K", stderr);
            Print(outcome);
            ++finished;
            if (!outcome.Ok) ++failed;
            status();
        }
    };
    std::vector<std::thread> pool;
    // The calling thread runs work as well, so only threads - 1 more are started.
    for (size_t t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    // Ends the status line once every thread has joined.
    if (onTerminal) std::fputc('\n', stderr);
    return failed;
}
