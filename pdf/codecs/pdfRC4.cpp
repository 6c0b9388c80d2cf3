#include "pdfRC4.h"

#include <stdexcept>
#include <utility>

#include "platform/Errors.h"

TRC4::TRC4(const void* key, size_t keyLength) {
    if (keyLength < 1 || keyLength > 256) throw EVellaryError("RC4: Invalid key length");
    const auto* k = static_cast<const uint8_t*>(key);
    for (size_t n = 0; n < 256; ++n) state_[n] = static_cast<uint8_t>(n);
    uint8_t j = 0;
    for (size_t n = 0; n < 256; ++n) {
        j = static_cast<uint8_t>(j + state_[n] + k[n % keyLength]);
        std::swap(state_[n], state_[j]);
    }
}

void TRC4::Crypt(const void* source, void* destination, size_t count) {
    const auto* in = static_cast<const uint8_t*>(source);
    auto* out = static_cast<uint8_t*>(destination);
    uint8_t i = i_, j = j_;
    for (size_t n = 0; n < count; ++n) {
        i = static_cast<uint8_t>(i + 1);
        j = static_cast<uint8_t>(j + state_[i]);
        std::swap(state_[i], state_[j]);
        out[n] = in[n] ^ state_[static_cast<uint8_t>(state_[i] + state_[j])];
    }
    i_ = i;
    j_ = j;
}
