#include "ScriptConversion.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <opencc/Exception.hpp>
#include <opencc/SimpleConverter.hpp>

#include "BookText.h"
#include "platform/Text.h"

namespace {

// Where Debian's opencc package keeps its configurations and dictionaries; the variable
// FOLIMER_OPENCC_DIR names another folder.
constexpr const char* kOpenCCFolder = "/usr/share/opencc";

std::filesystem::path ConfigurationFile(TChineseConversion conversion) {
    const char* folder = std::getenv("FOLIMER_OPENCC_DIR");
    if (folder == nullptr || *folder == '\0') folder = kOpenCCFolder;
    return std::filesystem::path(folder) /
           (std::string(ChineseConversionName(conversion)) + ".json");
}

// One converter per configuration for the whole process: loading the phrase dictionaries
// takes longer than converting a book.
class TConverters {
  public:
    const opencc::SimpleConverter& For(TChineseConversion conversion) {
        std::lock_guard lock(mutex_);
        auto found = converters_.find(conversion);
        if (found != converters_.end()) return *found->second;
        const std::filesystem::path file = ConfigurationFile(conversion);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec))
            throw EScriptConversionError(
                "the Chinese conversion " + std::string(ChineseConversionName(conversion)) +
                " needs OpenCC's configuration " + file.string() +
                ", which is missing; install OpenCC's data (apt-get install libopencc-data) or "
                "name its folder in FOLIMER_OPENCC_DIR");
        try {
            auto converter = std::make_unique<opencc::SimpleConverter>(file.string());
            return *converters_.emplace(conversion, std::move(converter)).first->second;
        } catch (const opencc::Exception& e) {
            throw EScriptConversionError("OpenCC cannot load " + file.string() + ": " + e.what());
        }
    }

    // The converter is not documented as safe to share between threads, so calls are
    // taken one at a time; a book converts in a fraction of its layout time.
    std::string Convert(TChineseConversion conversion, const std::string& utf8) {
        const opencc::SimpleConverter& converter = For(conversion);
        std::lock_guard lock(mutex_);
        return converter.Convert(utf8.data(), utf8.size());
    }

  private:
    std::mutex mutex_;
    std::map<TChineseConversion, std::unique_ptr<opencc::SimpleConverter>> converters_;
};

TConverters& Converters() {
    static TConverters converters;
    return converters;
}

// OpenCC reads its input as NUL-terminated UTF-8, so a NUL character or an unpaired
// surrogate (which UTF-8 cannot carry) ends a piece; each piece is converted alone and
// the stops are copied as they are. So is U+FEFF, which reading the result back as UTF-8
// would take for a byte order mark.
bool StopsPiece(std::u16string_view text, size_t i) {
    return text[i] == u'\0' || text[i] == u'\uFEFF' ||
           (platform::IsSurrogate(text[i]) && !platform::IsSurrogatePairAt(text, i) &&
            !(i > 0 && platform::IsSurrogatePairAt(text, i - 1)));
}

}  // namespace

const char* ChineseConversionName(TChineseConversion Conversion) {
    switch (Conversion) {
        case TChineseConversion::None:
            return "none";
        case TChineseConversion::S2T:
            return "s2t";
        case TChineseConversion::T2S:
            return "t2s";
        case TChineseConversion::S2TW:
            return "s2tw";
        case TChineseConversion::TW2S:
            return "tw2s";
        case TChineseConversion::S2TWP:
            return "s2twp";
        case TChineseConversion::TW2SP:
            return "tw2sp";
        case TChineseConversion::S2HK:
            return "s2hk";
        case TChineseConversion::HK2S:
            return "hk2s";
    }
    return "none";
}

void CheckChineseConversion(TChineseConversion Conversion) {
    if (Conversion != TChineseConversion::None) Converters().For(Conversion);
}

void ConvertChineseScript(std::string& Utf8, TChineseConversion Conversion) {
    if (Conversion == TChineseConversion::None || Utf8.empty()) return;
    std::u16string text = DecodeBookText(Utf8, TTextEncoding::Utf8).Text;
    ConvertChineseScript(text, Conversion);
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const platform::TCodePoint c = platform::CodePointAt(text, i);
        platform::AppendUtf8(out, c.Value);
        i += c.Units;
    }
    Utf8 = std::move(out);
}

void ConvertChineseScript(std::u16string& Text, TChineseConversion Conversion) {
    if (Conversion == TChineseConversion::None || Text.empty()) return;
    TConverters& converters = Converters();
    std::u16string out;
    out.reserve(Text.size());
    std::string piece;
    const std::u16string_view text(Text);
    size_t i = 0;
    while (i < text.size()) {
        if (StopsPiece(text, i)) {
            out.push_back(text[i++]);
            continue;
        }
        piece.clear();
        while (i < text.size() && !StopsPiece(text, i)) {
            const platform::TCodePoint c = platform::CodePointAt(text, i);
            platform::AppendUtf8(piece, c.Value);
            i += c.Units;
        }
        const std::string converted = converters.Convert(Conversion, piece);
        out += DecodeBookText(converted, TTextEncoding::Utf8).Text;
    }
    Text = std::move(out);
}

void UseCornerQuotes(std::u16string& Text) {
    for (size_t i = 0; i < Text.size(); ++i) {
        switch (Text[i]) {
            case u'\u201C':
                Text[i] = u'\u300C';
                break;
            case u'\u201D':
                Text[i] = u'\u300D';
                break;
            case u'\u2018':
                Text[i] = u'\u300E';
                break;
            case u'\u2019':
                if (i == 0 || i + 1 == Text.size() || !platform::IsAsciiAlnum(Text[i - 1]) ||
                    !platform::IsAsciiAlnum(Text[i + 1]))
                    Text[i] = u'\u300F';
                break;
            default:
                break;
        }
    }
}
