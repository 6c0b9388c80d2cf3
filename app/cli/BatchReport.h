// What folimer-cli says about the books of a batch: a bar per book or a shared status line
// on a terminal, and each book's lines once it is done.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "BatchRun.h"

class TCliBatchReport : public TBatchListener {
  public:
    // Files: the batch's books. OutputOf names the PDF of a book. Verbose adds the encoding
    // each book was read in.
    TCliBatchReport(const std::vector<std::string>& files, size_t threads, bool onTerminal,
                    bool verbose, std::function<std::string(const std::string&)> outputOf);
    // Ends the status line of books converted side by side.
    ~TCliBatchReport() override;

    std::unique_ptr<TProgress> Starting(size_t index) override;
    void Finished(size_t index, const TConvertOutcome& outcome) override;

  private:
    void Status() const;

    const std::vector<std::string>& files_;
    bool sideBySide_;  // on a terminal, several books at once
    bool onTerminal_;
    bool verbose_;
    std::function<std::string(const std::string&)> outputOf_;
    size_t finished_ = 0;
};
