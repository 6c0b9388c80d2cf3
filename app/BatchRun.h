// Converting the books of one batch, one after the other or several at once.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ConvertOutcome.h"

class TProgress;

// Converts book `index`; the progress is null when none is shown. Workers is the number of
// compressing threads the book may use (0: one per core).
using TConvertBook = std::function<TConvertOutcome(size_t index, TProgress* progress, int workers)>;

// What a batch tells its caller while it runs, one call at a time, so that whatever the
// caller prints of a book is not mixed with another's.
class TBatchListener {
  public:
    virtual ~TBatchListener() = default;
    // Where book `index` reports its progress, or null; called on the thread that converts
    // it, one call at a time. It is dropped once the book is done, before Finished.
    virtual std::unique_ptr<TProgress> Starting(size_t /*index*/) { return nullptr; }
    // Each book as it finishes, in the order they finish.
    virtual void Finished(size_t /*index*/, const TConvertOutcome& /*outcome*/) {}
};

// How many books a batch of `count` converts at once with up to `jobs` at a time.
size_t BatchThreads(size_t count, int jobs);

// Converts the books (Files, for the outcomes of books whose conversion raises) with up to
// `jobs` at a time. A book that fails or raises does not stop the others. Returns the
// outcomes in the order of the books.
std::vector<TConvertOutcome> RunBatch(const std::vector<std::string>& files, int jobs,
                                      const TConvertBook& convert,
                                      TBatchListener* listener = nullptr);
