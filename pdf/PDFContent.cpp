/*
 * Formats PDF content-stream operands and operator lines, and collects such lines in
 * TPDFContentLines. An operand is stored already as its text, so joining operands is plain
 * concatenation with single spaces. TPDFContentLines keeps one string of CRLF-ended lines, plus
 * the offset where each line's text ends. It builds a vector of separate lines only when Lines is
 * asked for after a change.
 */
#include "pdf/PDFContent.h"

#include "pdf/PDFHelpers.h"

TPDFOperand::TPDFOperand(double number) : text_(FormatNumber(number)) {}

TPDFOperand TPDFOperand::Name(std::string_view name) {
    return TPDFOperand(Raw{}, "/" + std::string(name));
}

TPDFOperand TPDFOperand::String(std::string_view bytes) {
    return TPDFOperand(Raw{}, "(" + EscapeSpecialChars(bytes) + ")");
}

TPDFOperand TPDFOperand::HexString(std::string_view digits) {
    // The digits are written as given, between angle brackets, with nothing checked.
    return TPDFOperand(Raw{}, "<" + std::string(digits) + ">");
}

TPDFOperand TPDFOperand::Array(std::span<const TPDFOperand> items) {
    return TPDFOperand(Raw{}, "[" + JoinOperands(items) + "]");
}

TPDFOperand TPDFOperand::Array(std::initializer_list<TPDFOperand> items) {
    return Array(std::span<const TPDFOperand>(items.begin(), items.size()));
}

TPDFOperand TPDFOperand::Syntax(std::string text) { return TPDFOperand(Raw{}, std::move(text)); }

std::string JoinOperands(std::span<const TPDFOperand> operands) {
    std::string out;
    for (size_t i = 0; i < operands.size(); ++i) {
        if (i != 0) out += ' ';
        out += operands[i].Text();
    }
    return out;
}

std::string OperatorLine(std::string_view op, std::span<const TPDFOperand> operands) {
    std::string line = JoinOperands(operands);
    // The space only separates the operands from the operator; with no operands the line is the
    // operator alone, e.g. "q".
    if (!operands.empty()) line += ' ';
    line += op;
    return line;
}

std::string OperatorLine(std::string_view op, std::initializer_list<TPDFOperand> operands) {
    return OperatorLine(op, std::span<const TPDFOperand>(operands.begin(), operands.size()));
}

std::array<TPDFOperand, 3> RGBOperands(uint32_t color) {
    // Red is the low byte: 0x0000FF gives 1, 0 and 0. Each byte is scaled into 0 through 1.
    return {(color & 0xFF) / 255.0, (color >> 8 & 0xFF) / 255.0, (color >> 16 & 0xFF) / 255.0};
}

void TPDFContentLines::Op(std::string_view op, std::span<const TPDFOperand> operands) {
    for (const TPDFOperand& operand : operands) {
        text_ += operand.Text();
        text_ += ' ';
    }
    text_ += op;
    // The end offset is taken before the CRLF, so it marks where the line's own text stops.
    ends_.push_back(text_.size());
    text_ += "\r\n";
    // Each change marks the cached Lines as stale.
    linesCurrent_ = false;
}

void TPDFContentLines::Append(std::string_view line) {
    text_ += line;
    ends_.push_back(text_.size());
    text_ += "\r\n";
    linesCurrent_ = false;
}

void TPDFContentLines::Append(const TPDFContentLines& lines) {
    // The appended offsets are shifted by the length already held: an offset of 1 in lines
    // appended after 6 bytes becomes 7.
    const size_t base = text_.size();
    text_ += lines.text_;
    for (const size_t end : lines.ends_) ends_.push_back(base + end);
    linesCurrent_ = false;
}

const std::vector<std::string>& TPDFContentLines::Lines() const {
    if (!linesCurrent_) {
        lines_.clear();
        size_t start = 0;
        for (const size_t end : ends_) {
            lines_.emplace_back(text_, start, end - start);
            // The next line starts past the two-byte CRLF: for "q\r\nQ\r\n" with ends 1 and 4, the
            // lines are "q" and then "Q", which starts at 3.
            start = end + 2;
        }
        linesCurrent_ = true;
    }
    return lines_;
}

std::string TPDFContentLines::TakeText() {
    std::string text = std::move(text_);
    // After the move, Clear leaves text_, offsets and cached lines empty and in agreement again.
    Clear();
    return text;
}

void TPDFContentLines::Clear() {
    // Swapping with empty objects frees their storage, not only their contents. An empty set of
    // lines matches no offsets, so the cache counts as current.
    std::string().swap(text_);
    std::vector<size_t>().swap(ends_);
    std::vector<std::string>().swap(lines_);
    linesCurrent_ = true;
}
