#include "TidyText.h"

#include "TextBlanks.h"
#include "platform/Text.h"

std::u16string_view TidyIndent(bool English) { return English ? u"" : u"\u3000\u3000"; }

std::u16string TidyText(std::u16string_view Text, std::u16string_view Indent) {
    std::u16string tidy;
    tidy.reserve(Text.size());
    bool paragraphSeen = false;
    std::u16string_view blankLineEnd;  // of the first blank line since the last paragraph
    bool blankPending = false;
    platform::ForEachTextLine(Text, [&](size_t start, size_t length) {
        const std::u16string_view line = Text.substr(start, length);
        // The line's own end: CR LF, CR, LF, or none at the end of the text.
        size_t end = start + length;
        if (end < Text.size()) end += Text.substr(end, 2) == u"\r\n" ? 2 : 1;
        const std::u16string_view lineEnd = Text.substr(start + length, end - start - length);
        const std::u16string_view words = TrimBlanks(line);
        if (words.empty()) {
            if (paragraphSeen && !blankPending) {
                blankPending = true;
                blankLineEnd = lineEnd;
            }
            return;
        }
        if (blankPending) {
            tidy += blankLineEnd;
            blankPending = false;
        }
        tidy += Indent;
        tidy += words;
        tidy += lineEnd;
        paragraphSeen = true;
    });
    return tidy;
}
