// JPEG files damaged the ways files are found damaged: cut short, a marker where the coded
// data should go on, a frame header claiming a size no picture has. Each comes with the
// words the refusal must give as its reason.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/JpegPicture.h"

namespace imagefixture {

// A colourful 64 x 48 picture, so that its coded data is long enough to damage in the
// middle.
inline std::string SoundJpeg() {
    platform::Bitmap b(64, 48, 24);
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x)
            b.SetPixelColor(x, y,
                            platform::ColorRef(static_cast<uint8_t>(x * 4),
                                               static_cast<uint8_t>(y * 5 + (x * y) % 7 * 20),
                                               static_cast<uint8_t>((x ^ y) * 4)));
    return platform::JpegPicture::FromBitmap(b, 90).Data();
}

// Where the marker starts (the offset of its 0xFF), or npos.
inline size_t MarkerAt(const std::string& jpeg, uint8_t marker) {
    return jpeg.find(std::string{'\xFF', static_cast<char>(marker)});
}

struct DamagedJpeg {
    const char* Name;
    std::string Data;
    const char* Reason;  // part of the refusal's message
};

inline std::vector<DamagedJpeg> DamagedJpegs() {
    const std::string sound = SoundJpeg();
    const size_t scan = MarkerAt(sound, 0xDA);
    std::vector<DamagedJpeg> out;
    out.push_back({"cut short", sound.substr(0, scan + (sound.size() - scan) / 2),
                   "Premature end of JPEG file"});
    // A marker that is none of the restart markers in the middle of the coded data.
    std::string marker = sound;
    const size_t middle = scan + (sound.size() - scan) / 2;
    marker[middle] = '\xFF';
    marker[middle + 1] = '\x01';
    out.push_back({"bad marker", marker, "Corrupt JPEG data"});
    // The frame header's height and width (after its length and precision).
    const auto sized = [&](uint16_t height, uint16_t width) {
        std::string s = sound;
        const size_t at = MarkerAt(s, 0xC0) + 5;
        s[at] = static_cast<char>(height >> 8), s[at + 1] = static_cast<char>(height);
        s[at + 2] = static_cast<char>(width >> 8), s[at + 3] = static_cast<char>(width);
        return s;
    };
    out.push_back({"absurd frame size", sized(60000, 60000), "60000 x 60000 pixels is refused"});
    out.push_back({"no height", sized(0, 64), "Empty JPEG image"});
    return out;
}

}  // namespace imagefixture
