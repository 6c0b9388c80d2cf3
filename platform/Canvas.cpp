#include "platform/Canvas.h"

#include <algorithm>

namespace platform {

void Metafile::AppendRecord(const std::vector<uint8_t>& record, const Rect& drawn) {
    records_.insert(records_.end(), record.begin(), record.end());
    if (drawn.Empty()) return;
    if (bounds_.Empty()) {
        bounds_ = drawn;
    } else {
        bounds_.Left = std::min(bounds_.Left, drawn.Left);
        bounds_.Top = std::min(bounds_.Top, drawn.Top);
        bounds_.Right = std::max(bounds_.Right, drawn.Right);
        bounds_.Bottom = std::max(bounds_.Bottom, drawn.Bottom);
    }
}

}  // namespace platform
