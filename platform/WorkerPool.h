// A fixed set of threads that run tasks for the writer: the page contents deflated while
// the next page is laid out, the blocks of a large stream deflated side by side.
#pragma once

#include <cstddef>
#include <functional>
#include <future>
#include <memory>

namespace platform {

// The processor cores this process may use (at least 1).
int CoreCount();

class TWorkerPool {
  public:
    // Starts `threads` threads (at least 1).
    explicit TWorkerPool(int threads);
    // Runs what is queued to the end, then joins the threads.
    ~TWorkerPool();
    TWorkerPool(const TWorkerPool&) = delete;
    TWorkerPool& operator=(const TWorkerPool&) = delete;

    int Threads() const;
    // Queues the task; tasks start in the order given. The future carries its exception.
    std::future<void> Submit(std::function<void()> task);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Waits for a task of the pool and raises what it raised. A task about to end is waited
// for by looking again and again for a short while, without going to sleep.
void AwaitTask(std::future<void>& task);

// Calls body(i) for every i below count, on the calling thread and, when a pool is given,
// on its threads as well; returns when every call has returned. The first exception a call
// raises is raised here (the calls not yet started are then skipped).
void ParallelFor(TWorkerPool* pool, size_t count, const std::function<void(size_t)>& body);

}  // namespace platform
