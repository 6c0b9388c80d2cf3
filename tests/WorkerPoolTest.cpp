// The worker pool hands the writer's pages over one at a time: each task is awaited before
// the next is given, with the worker now still looking for work, now asleep.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/WorkerPool.h"

namespace {

TEST(WorkerPool, HandsOverTasksOneByOneToWorkers) {
    platform::TWorkerPool pool(1);
    std::atomic<int> done{0};
    for (int i = 0; i < 1200; ++i) {
        // Now and then the worker is given time to stop looking and go to sleep, so that
        // the next task must wake it.
        if (i % 100 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::future<void> task = pool.Submit([&done, i] {
            if (i % 400 == 399) throw std::runtime_error("task " + std::to_string(i));
            done.fetch_add(1);
        });
        if (i % 400 == 399) {
            EXPECT_THROW(platform::AwaitTask(task), std::runtime_error) << i;
        } else {
            platform::AwaitTask(task);
            EXPECT_EQ(done.load(), i + 1 - i / 400) << i;
        }
    }
    std::future<void> none;
    platform::AwaitTask(none);  // nothing to wait for
}

TEST(WorkerPool, RunsWhatIsQueuedBeforeItEndsOnWorkers) {
    std::atomic<int> done{0};
    {
        platform::TWorkerPool pool(2);
        for (int i = 0; i < 200; ++i) pool.Submit([&done] { done.fetch_add(1); });
    }
    EXPECT_EQ(done.load(), 200);
}

}  // namespace
