/*
 * Reports a folimer-cli batch on stderr and stdout. With several books converting at once on a
 * terminal, one status line counts finished books; it is wiped before each book's lines and drawn
 * again after them. With one book at a time on a terminal, Starting gives each book its own
 * percentage bar instead.
 */
#include "BatchReport.h"

#include <cstdio>

#include "Progress.h"

namespace {

// A bar on the terminal, redrawn only when the percentage changes.
class TTerminalProgress : public TProgress {
  public:
    explicit TTerminalProgress(std::string label) : label_(std::move(label)) { Draw(0); }
    // The newline leaves the bar's last state on a line of its own, so later output starts below
    // it.
    ~TTerminalProgress() override { std::fputc('\n', stderr); }
    void SetPercent(int percent) override {
        if (percent != shown_) Draw(percent);
    }

  private:
    void Draw(int percent) {
        constexpr int kWidth = 30;
        // shown_ keeps the unclamped value; 55 draws 55 * 30 / 100 = 16 '#' and 14 '.'.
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

}  // namespace

TCliBatchReport::TCliBatchReport(const std::vector<std::string>& files, size_t threads,
                                 bool onTerminal, bool verbose,
                                 std::function<std::string(const std::string&)> outputOf)
    : files_(files),
      sideBySide_(onTerminal && threads > 1),
      onTerminal_(onTerminal),
      verbose_(verbose),
      outputOf_(std::move(outputOf)) {
    // Draws "0 of N books done" before any book starts, only when books go side by side.
    Status();
}

TCliBatchReport::~TCliBatchReport() {
    if (sideBySide_) std::fputc('\n', stderr);
}

std::unique_ptr<TProgress> TCliBatchReport::Starting(size_t index) {
    // Books side by side share the one status line.
    if (!onTerminal_ || sideBySide_) return nullptr;
    return std::make_unique<TTerminalProgress>(files_.at(index));
}

// Everything a book has to say is printed at once, errors first.
void TCliBatchReport::Finished(size_t /*index*/, const TConvertOutcome& outcome) {
    const std::string& input = outcome.File;
    std::string err, out;
    if (verbose_ && !outcome.Encoding.Source.empty())
        err += "folimer-cli: " + input + ": " + DescribeGuess(outcome.Encoding) + "\n";
    if (!outcome.Ok) {
        err += "folimer-cli: " + input + " was not converted: " + outcome.Message + "\n";
    } else {
        for (const std::string& w : outcome.Warnings)
            err += "folimer-cli: warning: " + input + ": " + w + "\n";
        // Only a converted book writes to stdout, for example "out.pdf: 1 page" with the name
        // OutputOf gives.
        out = outputOf_(input) + ": " + std::to_string(outcome.Pages) + " page" +
              (outcome.Pages == 1 ? "" : "s") + "\n";
    }
    // \r and the erase-line escape wipe the status line so the book's lines take its place; Status
    // draws it again below them.
    if (sideBySide_) std::fputs("\r\033[K", stderr);
    std::fputs(err.c_str(), stderr);
    std::fflush(stderr);
    std::fputs(out.c_str(), stdout);
    std::fflush(stdout);
    ++finished_;
    Status();
}

void TCliBatchReport::Status() const {
    if (!sideBySide_) return;
    std::fprintf(stderr, "\r\033[K%zu of %zu books done", finished_, files_.size());
    std::fflush(stderr);
}
