#include "platform/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

int CoreCount() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}

namespace {

// How long a thread that ran out of work keeps looking for more before it sleeps. The
// writer hands a page over every few tens of microseconds; a sleeping thread costs the
// one that wakes it a system call, and itself a trip through the scheduler, each about as
// long as deflating the page.
constexpr auto kSpinTime = std::chrono::microseconds(200);

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Calls ready() until it holds or kSpinTime has passed; returns what it last returned.
template <class Ready>
bool SpinUntil(Ready ready) {
    const auto until = std::chrono::steady_clock::now() + kSpinTime;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (ready()) return true;
            Pause();
        }
        if (std::chrono::steady_clock::now() >= until) return ready();
    }
}

}  // namespace

struct TWorkerPool::Impl {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::packaged_task<void()>> queue;
    // Set under the mutex, so that a thread about to sleep sees it; read without it while
    // a thread looks for work.
    std::atomic<bool> stopping{false};
    int sleeping = 0;               // threads waiting on `wake`; under the mutex
    std::atomic<size_t> queued{0};  // queue.size(), readable without the mutex
    std::vector<std::thread> threads;

    void Run() {
        for (;;) {
            SpinUntil([&] {
                return queued.load(std::memory_order_acquire) > 0 ||
                       stopping.load(std::memory_order_acquire);
            });
            std::packaged_task<void()> task;
            {
                std::unique_lock<std::mutex> lock(mutex);
                while (!stopping && queue.empty()) {
                    ++sleeping;
                    wake.wait(lock);
                    --sleeping;
                }
                if (queue.empty()) return;  // stopping, and nothing left to do
                task = std::move(queue.front());
                queue.pop_front();
                queued.store(queue.size(), std::memory_order_release);
            }
            task();  // an exception lands in the task's future
        }
    }
};

TWorkerPool::TWorkerPool(int threads) : impl_(std::make_unique<Impl>()) {
    const int n = std::max(threads, 1);
    impl_->threads.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) impl_->threads.emplace_back([this] { impl_->Run(); });
}

TWorkerPool::~TWorkerPool() {
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->stopping.store(true, std::memory_order_release);
    }
    impl_->wake.notify_all();
    for (std::thread& t : impl_->threads) t.join();
}

int TWorkerPool::Threads() const { return static_cast<int>(impl_->threads.size()); }

std::future<void> TWorkerPool::Submit(std::function<void()> task) {
    std::packaged_task<void()> packaged(std::move(task));
    std::future<void> result = packaged.get_future();
    bool sleeper;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->queue.push_back(std::move(packaged));
        impl_->queued.store(impl_->queue.size(), std::memory_order_release);
        sleeper = impl_->sleeping > 0;
    }
    // A thread still looking for work takes the task without being woken.
    if (sleeper) impl_->wake.notify_one();
    return result;
}

void AwaitTask(std::future<void>& task) {
    if (!task.valid()) return;
    SpinUntil([&] { return task.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    task.get();
}

namespace {

// What the callers of one ParallelFor share. A helper may start after every index has been
// taken (its thread was busy with another task); it then finds nothing to do and leaves
// without touching the body, which by then may be gone.
struct TParallelState {
    explicit TParallelState(size_t n) : count(n) {}
    const size_t count;
    std::atomic<size_t> next{0};
    std::mutex mutex;
    std::condition_variable allDone;
    size_t finished = 0;
    std::exception_ptr failure;

    void Work(const std::function<void(size_t)>& body) {
        for (;;) {
            const size_t i = next.fetch_add(1);
            if (i >= count) return;
            std::exception_ptr error;
            try {
                bool skip;
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    skip = failure != nullptr;
                }
                if (!skip) body(i);
            } catch (...) {
                error = std::current_exception();
            }
            std::lock_guard<std::mutex> lock(mutex);
            if (error && !failure) failure = error;
            if (++finished == count) allDone.notify_all();
        }
    }
};

}  // namespace

void ParallelFor(TWorkerPool* pool, size_t count, const std::function<void(size_t)>& body) {
    if (count == 0) return;
    if (!pool || count == 1) {
        for (size_t i = 0; i < count; ++i) body(i);
        return;
    }
    auto state = std::make_shared<TParallelState>(count);
    const size_t helpers = std::min(static_cast<size_t>(pool->Threads()), count - 1);
    for (size_t h = 0; h < helpers; ++h) {
        // The future is dropped: completion is counted in the state, and Work never throws.
        pool->Submit([state, &body] { state->Work(body); });
    }
    state->Work(body);
    std::unique_lock<std::mutex> lock(state->mutex);
    state->allDone.wait(lock, [&] { return state->finished == state->count; });
    if (state->failure) std::rethrow_exception(state->failure);
}

}  // namespace platform
