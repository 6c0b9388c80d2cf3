// The batch runner of --jobs: books converted one after the other or side by side give the
// same outcomes in the order of the books and the same files, and a book that fails does
// not stop the others.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "BatchRun.h"
#include "ConvertSettings.h"
#include "Progress.h"
#include "TestUtil.h"

namespace fs = std::filesystem;

namespace {

// Records what the batch tells, and whether two calls ever overlapped.
class TRecorder : public TBatchListener {
  public:
    std::unique_ptr<TProgress> Starting(size_t index) override {
        started.push_back(index);
        return std::make_unique<TCounted>(percents);
    }
    void Finished(size_t index, const TConvertOutcome& outcome) override {
        if (inside.exchange(true)) overlapped = true;
        finished.push_back(index);
        files.push_back(outcome.File);
        inside = false;
    }

    std::vector<size_t> started, finished;
    std::vector<std::string> files;
    std::atomic<int> percents{0};
    std::atomic<bool> inside{false};
    bool overlapped = false;

  private:
    class TCounted : public TProgress {
      public:
        explicit TCounted(std::atomic<int>& count) : count_(count) {}
        void SetPercent(int) override { ++count_; }

      private:
        std::atomic<int>& count_;
    };
};

std::string Lines(const char* line, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += line;
    return text;
}

}  // namespace

TEST(BatchRun, SameOutcomesAndFilesWithOneOrTwoJobs) {
    const testutil::FixedClock clock;
    const fs::path dir = testutil::TempDir("batch-run");
    // The third book is missing: its conversion raises, and the books after it still go.
    testutil::WriteFile(dir / "a.txt", Lines("第一回 宴桃园豪杰三结义\r\n", 200));
    testutil::WriteFile(dir / "b.txt", Lines("It is a truth universally acknowledged.\r\n", 300));
    // The largest book: side by side it starts first.
    testutil::WriteFile(dir / "d.txt", Lines("\xD6\xD0\xCE\xC4\r\n", 3000));
    testutil::WriteFile(dir / "e.txt", std::string("abc\0\0\0def", 9));  // refused: no text
    const std::vector<std::string> files = {(dir / "a.txt").string(), (dir / "b.txt").string(),
                                            (dir / "missing.txt").string(),
                                            (dir / "d.txt").string(), (dir / "e.txt").string()};
    const std::vector<bool> ok = {true, true, false, true, false};

    std::vector<std::string> firstPdfs;
    for (int jobs : {1, 2}) {
        SCOPED_TRACE(jobs);
        // The same names both times: the file identifier comes from the file's name.
        const fs::path out = dir / "out";
        fs::remove_all(out);
        fs::create_directories(out);
        auto pdfOf = [&](size_t i) {
            return out / (fs::path(files[i]).filename().string() + ".pdf");
        };
        TRecorder recorder;
        const std::vector<TConvertOutcome> outcomes = RunBatch(
            files, jobs,
            [&](size_t i, TProgress* progress, int workers) {
                TConvertSettings s;
                s.InputFile = files[i];
                s.OutputFile = pdfOf(i).string();
                s.English = i == 1;
                s.Workers = workers;
                return RunConversion(s, progress);
            },
            &recorder);

        ASSERT_EQ(outcomes.size(), files.size());
        for (size_t i = 0; i < files.size(); ++i) {
            EXPECT_EQ(outcomes[i].File, files[i]) << i;
            EXPECT_EQ(outcomes[i].Ok, ok[i]) << i << ": " << outcomes[i].Message;
            EXPECT_EQ(outcomes[i].Message.empty(), ok[i]) << i;
            EXPECT_EQ(outcomes[i].Pages > 0, ok[i]) << i;
            EXPECT_EQ(fs::exists(pdfOf(i)), ok[i]) << i;
        }
        EXPECT_NE(outcomes[2].Message.find("missing.txt"), std::string::npos)
            << outcomes[2].Message;

        // Every book is told once, one at a time, with its own outcome.
        EXPECT_FALSE(recorder.overlapped);
        EXPECT_EQ(std::set<size_t>(recorder.finished.begin(), recorder.finished.end()).size(),
                  files.size());
        ASSERT_EQ(recorder.finished.size(), files.size());
        for (size_t k = 0; k < files.size(); ++k)
            EXPECT_EQ(recorder.files[k], files[recorder.finished[k]]);
        // Each book has its progress, whether the books go one after the other or side
        // by side.
        std::vector<size_t> started = recorder.started;
        std::sort(started.begin(), started.end());
        EXPECT_EQ(started, (std::vector<size_t>{0, 1, 2, 3, 4}));
        EXPECT_GT(recorder.percents.load(), 0);
        if (jobs == 1) {
            EXPECT_EQ(recorder.finished, recorder.started);
        } else {
            // Largest first: d (18 KB) and b (12 KB) are the first two books started.
            EXPECT_EQ(std::set<size_t>(recorder.started.begin(), recorder.started.begin() + 2),
                      (std::set<size_t>{1, 3}));
        }

        std::vector<std::string> pdfs;
        for (size_t i = 0; i < files.size(); ++i)
            if (ok[i]) pdfs.push_back(testutil::ReadFile(pdfOf(i)));
        if (firstPdfs.empty())
            firstPdfs = pdfs;
        else
            EXPECT_TRUE(pdfs == firstPdfs) << "the books side by side differ from one by one";
    }
}

// More jobs than books, and no books at all.
TEST(BatchRun, JobsBeyondTheBooks) {
    EXPECT_EQ(BatchThreads(3, 8), 3u);
    EXPECT_EQ(BatchThreads(3, 0), 1u);
    EXPECT_EQ(BatchThreads(0, 4), 0u);
    int calls = 0;
    EXPECT_TRUE(RunBatch({}, 4, [&](size_t, TProgress*, int) {
                    ++calls;
                    return TConvertOutcome{};
                }).empty());
    EXPECT_EQ(calls, 0);
}
