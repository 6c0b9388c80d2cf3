// Content-stream lines: one operator and its operands per line, the operands first, one
// space between any two of them, numbers through FormatNumber. Pages, form appearances
// and annotations write their operators and colours through here, so that a number or a
// separator looks the same wherever it is written.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One operand as it stands in the stream.
class TPDFOperand {
  public:
    // A number, written by FormatNumber (at most four decimals, "0" for what rounds to 0).
    TPDFOperand(double number);  // implicit: numbers are the common operand

    // A name: "/" and the name as given, which the caller keeps free of delimiters.
    static TPDFOperand Name(std::string_view name);
    // A literal string of the bytes, "(" ... ")" with the special characters escaped.
    static TPDFOperand String(std::string_view bytes);
    // A hexadecimal string of the given digits, "<" ... ">".
    static TPDFOperand HexString(std::string_view digits);
    // An array: "[" and the items with one space between them, "]"; "[]" when empty.
    static TPDFOperand Array(std::span<const TPDFOperand> items);
    static TPDFOperand Array(std::initializer_list<TPDFOperand> items);
    // Text that already is operand syntax, such as a stored dash pattern "[3 3] 0".
    static TPDFOperand Syntax(std::string text);

    const std::string& Text() const { return text_; }

  private:
    struct Raw {};
    TPDFOperand(Raw, std::string text) : text_(std::move(text)) {}
    std::string text_;
};

// The operands with one space between them.
std::string JoinOperands(std::span<const TPDFOperand> operands);

// One line: the operands, then the operator, one space between each ("BT" alone, "1 w").
std::string OperatorLine(std::string_view op, std::span<const TPDFOperand> operands);
std::string OperatorLine(std::string_view op, std::initializer_list<TPDFOperand> operands = {});

// A colour with red in the low byte (0x00BBGGRR) as its red, green and blue operands,
// each channel / 255.
std::array<TPDFOperand, 3> RGBOperands(uint32_t color);

// The lines of one content stream in the order they are written, kept as the stream's
// bytes (every line followed by CR LF) so that a line costs no allocation of its own.
class TPDFContentLines {
  public:
    void Op(std::string_view op, std::span<const TPDFOperand> operands);
    void Op(std::string_view op, std::initializer_list<TPDFOperand> operands = {}) {
        Op(op, std::span<const TPDFOperand>(operands.begin(), operands.size()));
    }
    // A line written elsewhere, taken as it is.
    void Append(std::string_view line);
    // The lines of another list, after these.
    void Append(const TPDFContentLines& lines);

    // The lines one by one (for the tests and whoever reads a page back).
    const std::vector<std::string>& Lines() const;
    bool Empty() const { return ends_.empty(); }
    // The stream's bytes: every line followed by CR LF.
    const std::string& Text() const { return text_; }
    // The stream's bytes, taken out; the list is empty afterwards and its memory given back.
    std::string TakeText();
    // Empties the list and gives its memory back.
    void Clear();

  private:
    std::string text_;
    std::vector<size_t> ends_;  // where each line's CR LF starts
    mutable std::vector<std::string> lines_;
    mutable bool linesCurrent_ = true;
};
