// The one family of exceptions that the library and the conversion core raise: each
// failure they report derives from EVellaryError, so a caller can catch them all at once
// and still tell them apart by type. The messages say what failed and on what.
#pragma once

#include <stdexcept>

class EVellaryError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
