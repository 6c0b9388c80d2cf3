// Converting the books of one command line, one after the other or several at once.
#pragma once

#include <functional>
#include <string>
#include <vector>

class TProgress;

// What converting one book has to say, printed as a whole once the book is done so that
// the lines of books converted side by side do not mix.
struct TBookOutcome {
    bool Ok = false;
    std::string Out;  // for the standard output
    std::string Err;  // for the standard error
};

// Converts one book; the progress is null when no bar is shown. Workers is the number of
// compressing threads the book may use (0: one per core).
using TConvertBook = std::function<TBookOutcome(size_t index, TProgress* progress, int workers)>;

// Converts `count` books with up to `jobs` at a time and prints each outcome as its book
// finishes. On a terminal one book at a time shows its own bar and several books share one
// status line; elsewhere each finished book gives its lines and nothing else. A failed
// book does not stop the others. Returns the number of books that failed.
int RunBatch(size_t count, int jobs, bool onTerminal, const std::vector<std::string>& names,
             const TConvertBook& convert);
