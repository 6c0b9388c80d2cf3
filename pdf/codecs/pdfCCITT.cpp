/*
 * Encodes a one-bit-per-pixel bitmap as CCITT fax data in Group 3 one-dimensional, Group 3
 * two-dimensional or Group 4 form. Compress checks the bitmap's size against its bytes, then
 * copies each scan line inverted into a working row and codes it. One-dimensional coding emits the
 * row's alternating runs from the code tables; two-dimensional coding describes the row against
 * the previous one, which is kept in a second buffer swapped in after each row. Every code goes
 * through PutBits, which packs bits most significant first into BitBuffer and appends full bytes
 * to Output. RunLength and NextChange find colour changes by counting leading one bits a byte at a
 * time.
 */
#include "pdfCCITT.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/Errors.h"

namespace {

// A code of the T.4 tables: its bit length, and its value with the leading zeros implied.
struct TCode {
    // The code's bits are right-aligned; Length says how many are sent, leading zeros included.
    uint8_t Value;
    uint8_t Length;
};

// The tables below are written as the standard prints them, as strings of bits.
consteval TCode Code(const char* bits) {
    unsigned value = 0, length = 0;
    for (; *bits; ++bits) {
        // Because Code is consteval, a throw here makes a bad table entry fail to compile.
        if (*bits != '0' && *bits != '1') throw "not a bit";
        // For example, "0011" gives value 3 and length 4.
        value = value * 2 + unsigned(*bits - '0');
        ++length;
    }
    // Codes longer than 13 bits, or with a value above one byte, are refused at compile time.
    if (value > 0xFF || length > 13) throw "does not fit";
    return TCode{uint8_t(value), uint8_t(length)};
}

// T.4 table 2: terminating codes, runs 0-63.
constexpr TCode kWhiteTerminating[64] = {
    Code("00110101"), Code("000111"),   Code("0111"),     Code("1000"),     Code("1011"),
    Code("1100"),     Code("1110"),     Code("1111"),     Code("10011"),    Code("10100"),
    Code("00111"),    Code("01000"),    Code("001000"),   Code("000011"),   Code("110100"),
    Code("110101"),   Code("101010"),   Code("101011"),   Code("0100111"),  Code("0001100"),
    Code("0001000"),  Code("0010111"),  Code("0000011"),  Code("0000100"),  Code("0101000"),
    Code("0101011"),  Code("0010011"),  Code("0100100"),  Code("0011000"),  Code("00000010"),
    Code("00000011"), Code("00011010"), Code("00011011"), Code("00010010"), Code("00010011"),
    Code("00010100"), Code("00010101"), Code("00010110"), Code("00010111"), Code("00101000"),
    Code("00101001"), Code("00101010"), Code("00101011"), Code("00101100"), Code("00101101"),
    Code("00000100"), Code("00000101"), Code("00001010"), Code("00001011"), Code("01010010"),
    Code("01010011"), Code("01010100"), Code("01010101"), Code("00100100"), Code("00100101"),
    Code("01011000"), Code("01011001"), Code("01011010"), Code("01011011"), Code("01001010"),
    Code("01001011"), Code("00110010"), Code("00110011"), Code("00110100"),
};

constexpr TCode kBlackTerminating[64] = {
    Code("0000110111"),   Code("010"),          Code("11"),           Code("10"),
    Code("011"),          Code("0011"),         Code("0010"),         Code("00011"),
    Code("000101"),       Code("000100"),       Code("0000100"),      Code("0000101"),
    Code("0000111"),      Code("00000100"),     Code("00000111"),     Code("000011000"),
    Code("0000010111"),   Code("0000011000"),   Code("0000001000"),   Code("00001100111"),
    Code("00001101000"),  Code("00001101100"),  Code("00000110111"),  Code("00000101000"),
    Code("00000010111"),  Code("00000011000"),  Code("000011001010"), Code("000011001011"),
    Code("000011001100"), Code("000011001101"), Code("000001101000"), Code("000001101001"),
    Code("000001101010"), Code("000001101011"), Code("000011010010"), Code("000011010011"),
    Code("000011010100"), Code("000011010101"), Code("000011010110"), Code("000011010111"),
    Code("000001101100"), Code("000001101101"), Code("000011011010"), Code("000011011011"),
    Code("000001010100"), Code("000001010101"), Code("000001010110"), Code("000001010111"),
    Code("000001100100"), Code("000001100101"), Code("000001010010"), Code("000001010011"),
    Code("000000100100"), Code("000000110111"), Code("000000111000"), Code("000000100111"),
    Code("000000101000"), Code("000001011000"), Code("000001011001"), Code("000000101011"),
    Code("000000101100"), Code("000001011010"), Code("000001100110"), Code("000001100111"),
};

// T.4 table 3a: make-up codes, runs 64, 128, ... 1728.
constexpr TCode kWhiteMakeUp[27] = {
    Code("11011"),     Code("10010"),     Code("010111"),    Code("0110111"),   Code("00110110"),
    Code("00110111"),  Code("01100100"),  Code("01100101"),  Code("01101000"),  Code("01100111"),
    Code("011001100"), Code("011001101"), Code("011010010"), Code("011010011"), Code("011010100"),
    Code("011010101"), Code("011010110"), Code("011010111"), Code("011011000"), Code("011011001"),
    Code("011011010"), Code("011011011"), Code("010011000"), Code("010011001"), Code("010011010"),
    Code("011000"),    Code("010011011"),
};

constexpr TCode kBlackMakeUp[27] = {
    Code("0000001111"),    Code("000011001000"),  Code("000011001001"),  Code("000001011011"),
    Code("000000110011"),  Code("000000110100"),  Code("000000110101"),  Code("0000001101100"),
    Code("0000001101101"), Code("0000001001010"), Code("0000001001011"), Code("0000001001100"),
    Code("0000001001101"), Code("0000001110010"), Code("0000001110011"), Code("0000001110100"),
    Code("0000001110101"), Code("0000001110110"), Code("0000001110111"), Code("0000001010010"),
    Code("0000001010011"), Code("0000001010100"), Code("0000001010101"), Code("0000001011010"),
    Code("0000001011011"), Code("0000001100100"), Code("0000001100101"),
};

// T.4 table 3b: extended make-up codes shared by both colours, runs 1792, 1856, ... 2560.
constexpr TCode kExtendedMakeUp[13] = {
    Code("00000001000"),  Code("00000001100"),  Code("00000001101"),  Code("000000010010"),
    Code("000000010011"), Code("000000010100"), Code("000000010101"), Code("000000010110"),
    Code("000000010111"), Code("000000011100"), Code("000000011101"), Code("000000011110"),
    Code("000000011111"),
};

// T.4 table 4: the two-dimensional mode codes. kVertical is indexed by b1 - a1 + 3, so
// VR(n) (a1 n pixels right of b1) comes first.
constexpr TCode kPass = Code("0001");
constexpr TCode kHorizontal = Code("001");
constexpr TCode kVertical[7] = {
    Code("0000011"), Code("000011"), Code("011"),     Code("1"),
    Code("010"),     Code("000010"), Code("0000010"),
};

// EOL: eleven 0 bits and a 1. Its value does not fit the table entries' byte.
constexpr uint32_t kEOL = 1;
constexpr int kEOLBits = 12;

constexpr int32_t kLongestMakeUp = 2560;
// 2623 is the longest run that one extended make-up code (2560) plus one terminating code (63) can
// carry.
constexpr int32_t kLongestSingleMakeUp = kLongestMakeUp + 63;

bool Pixel(std::span<const uint8_t> row, int32_t position) {
    // Pixels are read most significant bit first. For example, position 10 is byte 1 shifted right
    // by 5.
    return (row[size_t(position) >> 3] >> (7 - (position & 7))) & 1;
}

}  // namespace

void TCCITTCompression::FlushByte() {
    Output->push_back(char(BitBuffer));
    BitBuffer = 0;
    // BitCount is the number of free bits left in BitBuffer, so 8 means the buffer is empty.
    BitCount = 8;
}

void TCCITTCompression::PutBits(uint32_t value, int count) {
    // The mask drops any bits above count so they cannot spill into earlier codes.
    value &= (1u << count) - 1;
    // For example, with BitCount 3 and a 5-bit value 10110: the top 3 bits (101) fill the byte,
    // which is flushed. Then 10 is placed at the top of the new byte, leaving BitCount at 6.
    while (count > BitCount) {
        count -= BitCount;
        BitBuffer |= uint8_t(value >> count);
        value &= (1u << count) - 1;
        FlushByte();
    }
    BitBuffer |= uint8_t(value << (BitCount - count));
    BitCount = uint8_t(BitCount - count);
    // A byte filled exactly is written at once, so BitCount never stays at 0.
    if (BitCount == 0) FlushByte();
}

void TCCITTCompression::PutRun(int32_t length, bool black) {
    auto put = [this](TCode code) { PutBits(code.Value, code.Length); };
    // For example, a run of 3000 emits one 2560 code and leaves 440. 440 is 6 units of 64, so
    // make-up code index 5 (384) follows, and terminating code 56 ends the run.
    while (length > kLongestSingleMakeUp) {
        put(kExtendedMakeUp[12]);
        length -= kLongestMakeUp;
    }
    if (length > 63) {
        const int32_t units = length / 64;  // 1 to 40
        // Units 1 to 27 (runs 64 to 1728) have colour-specific codes; units 28 to 40 (1792 to
        // 2560) use the shared extended table.
        if (units <= 27)
            put(black ? kBlackMakeUp[units - 1] : kWhiteMakeUp[units - 1]);
        else
            put(kExtendedMakeUp[units - 28]);
        length -= units * 64;
    }
    // The remainder is always 0 to 63 here.
    put(black ? kBlackTerminating[length] : kWhiteTerminating[length]);
}

int32_t TCCITTCompression::RunLength(std::span<const uint8_t> row, int32_t start,
                                     bool black) const {
    // A start at or past the row's end gives 0, which makes NextChange stop at Width.
    if (start >= Width) return 0;
    // Count 1 bits throughout: white runs are counted in the inverted bytes.
    const uint8_t flip = black ? 0x00 : 0xFF;
    size_t i = size_t(start) >> 3;
    const int skip = start & 7;
    // The shift brings in 0 bits, so the count stops inside this byte.
    const int first = std::countl_one(uint8_t((row[i] ^ flip) << skip));
    int64_t end = int64_t(start) + first;
    // If the run fills the rest of the first byte, it continues into the next. For example, with
    // start 5 and 3 run bits, first equals 8 - 5.
    if (first == 8 - skip) {
        // Each whole byte of the run's colour adds 8; the first byte that is not whole ends the
        // count with its leading bits.
        for (++i; i < RowBytes && uint8_t(row[i] ^ flip) == 0xFF; ++i) end += 8;
        if (i < RowBytes) end += std::countl_one(uint8_t(row[i] ^ flip));
    }
    // Padding bits past Width in the last byte could extend the run, so the end is clamped. For
    // example, with Width 10 the run ends at most at pixel 10.
    return int32_t(std::min<int64_t>(end, Width) - start);
}

int32_t TCCITTCompression::NextChange(std::span<const uint8_t> row, int32_t position,
                                      bool black) const {
    // Returns the first pixel not of the given colour, or Width when the row ends first.
    return position + RunLength(row, position, black);
}

void TCCITTCompression::CodeRow1D(std::span<const uint8_t> row) {
    int32_t p = 0;
    for (;;) {
        // Rows always begin with a white run, so a row whose first pixel is black codes a white
        // run of length 0.
        const int32_t white = RunLength(row, p, false);
        PutRun(white, false);
        p += white;
        if (p >= Width) break;
        const int32_t black = RunLength(row, p, true);
        PutRun(black, true);
        p += black;
        if (p >= Width) break;
    }
}

// The coding procedure of T.4 section 4.2.1.3 (the same in T.6), with a0 starting as an
// imaginary white pixel just left of the row.
void TCCITTCompression::CodeRow2D(std::span<const uint8_t> row,
                                  std::span<const uint8_t> reference) {
    int32_t a0 = 0;
    // a1 is 0 when pixel 0 is black; otherwise it is the first black pixel, or Width if there is
    // none.
    int32_t a1 = Pixel(row, 0) ? 0 : NextChange(row, 0, false);
    int32_t b1 = Pixel(reference, 0) ? 0 : NextChange(reference, 0, false);
    for (;;) {
        // When b1 has already reached the end, b2 is set to Width instead of searching past the
        // row.
        const int32_t b2 = b1 < Width ? NextChange(reference, b1, Pixel(reference, b1)) : Width;
        // Pass mode: the reference run b1 to b2 ends before a1, so a0 moves under b2 and no runs
        // are sent.
        if (b2 < a1) {
            PutBits(kPass.Value, kPass.Length);
            a0 = b2;
        } else if (b1 - a1 >= -3 && b1 - a1 <= 3) {
            const TCode code = kVertical[b1 - a1 + 3];
            PutBits(code.Value, code.Length);
            a0 = a1;
        } else {
            // a2 is the next change after a1 in the coding row, or Width.
            const int32_t a2 = a1 < Width ? NextChange(row, a1, Pixel(row, a1)) : Width;
            PutBits(kHorizontal.Value, kHorizontal.Length);
            // At the start of the row a0 stands for the imaginary white pixel, whatever
            // the colour of pixel 0.
            const bool black = (a0 != 0 || a1 != 0) && Pixel(row, a0);
            // The run from a0 to a1 is coded in a0's colour, then the run from a1 to a2 in the
            // other colour.
            PutRun(a1 - a0, black);
            PutRun(a2 - a1, !black);
            a0 = a2;
        }
        // The row is done once a0 reaches Width.
        if (a0 >= Width) break;
        const bool colour = Pixel(row, a0);
        a1 = NextChange(row, a0, colour);
        // b1: the first change on the reference line right of a0 to the colour opposite
        // a0's, found past the pixels of that opposite colour that may start at a0.
        const int32_t e = NextChange(reference, a0, !colour);
        b1 = NextChange(reference, e, colour);
    }
}

void TCCITTCompression::Compress(const TCCITTBitmap& bitmap) {
    if (!Output) throw EVellaryError("Not set output stream.");
    if (bitmap.BitsPerPixel != 1) throw EVellaryError("Not b/w image.");
    if (Mode != cmGroup3OneD && Mode != cmGroup3TwoD && Mode != cmGroup4)
        throw std::invalid_argument("Unknown CCITT mode " + std::to_string(int(Mode)));
    if (bitmap.Width < 0 || bitmap.Height < 0)
        throw std::invalid_argument("Negative bitmap size " + std::to_string(bitmap.Width) + " x " +
                                    std::to_string(bitmap.Height));
    // An empty bitmap writes nothing, not even the Group 4 end marker.
    if (bitmap.Width == 0 || bitmap.Height == 0) return;

    Width = bitmap.Width;
    // For example, Width 10 needs 2 bytes per row.
    RowBytes = (size_t(Width) + 7) / 8;
    // Every scan line must lie inside the bytes given: the last one starts at
    // (Height - 1) * Stride, which is checked without forming the product.
    const size_t size = bitmap.Bits.size();
    // For example, with Height 3, RowBytes 2, Stride 4 and 10 bytes, (10 - 2) / 4 = 2 is not less
    // than Height - 1, so the last line at offset 8 fits.
    if (bitmap.Stride < RowBytes || size < RowBytes ||
        size_t(bitmap.Height - 1) > (size - RowBytes) / bitmap.Stride)
        throw std::invalid_argument(
            "Bitmap of " + std::to_string(bitmap.Width) + " x " + std::to_string(bitmap.Height) +
            " pixels with " + std::to_string(bitmap.Stride) +
            " bytes per scan line needs more than " + std::to_string(size) + " bytes");

    std::vector<uint8_t> row(RowBytes);
    // Group 3 one-dimensional coding needs no reference line. Zero bits are white after the
    // inversion below.
    std::vector<uint8_t> referenceLine(Mode == cmGroup3OneD ? 0 : RowBytes, 0);  // all white
    // The bit packing is reset, so each Compress starts on a byte boundary.
    BitCount = 8;
    BitBuffer = 0;
    for (int32_t y = 0; y < bitmap.Height; ++y) {
        // For BottomUp bitmaps the last scan line in memory is coded first.
        const int32_t line = bitmap.BottomUp ? bitmap.Height - 1 - y : y;
        const uint8_t* source = bitmap.Bits.data() + size_t(line) * bitmap.Stride;
        // Inverting turns a 0 bit of the bitmap into a set bit, which Pixel and RunLength read as
        // black.
        std::transform(source, source + RowBytes, row.begin(),
                       [](uint8_t b) { return uint8_t(~b); });
        switch (Mode) {
            case cmGroup3OneD:
                CodeRow1D(row);
                break;
            case cmGroup3TwoD:
                // In Group 3 two-dimensional form, every row is preceded by an EOL and a tag bit.
                PutBits(kEOL, kEOLBits);
                PutBits(0, 1);  // tag: the row is coded two-dimensionally
                CodeRow2D(row, referenceLine);
                // The coded row becomes the reference; the old reference buffer is overwritten by
                // the next row's copy.
                std::swap(row, referenceLine);
                break;
            case cmGroup4:
                CodeRow2D(row, referenceLine);
                std::swap(row, referenceLine);
                break;
        }
    }
    if (Mode == cmGroup4) {  // EOFB
        // Two EOL codes in a row end the Group 4 data.
        PutBits(kEOL, kEOLBits);
        PutBits(kEOL, kEOLBits);
    }
    // A partial last byte is written with its unused low bits left as zeros.
    if (BitCount != 8) FlushByte();
}

// Output is appended to, not cleared; each call uses a fresh coder.
void CompressBitmap(const TCCITTBitmap& bitmap, std::string& output, TCCITTMode mode) {
    TCCITTCompression coder;
    coder.Output = &output;
    coder.Mode = mode;
    coder.Compress(bitmap);
}
