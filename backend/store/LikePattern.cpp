/*
 * Builds the LIKE pattern a LikeFragment carries. A text with a control character gets nothing.
 * Any other text is wrapped in % with its %, _ and backslash escaped.
 */
#include "store/LikePattern.h"

namespace zalt::backend {

bool holdsControlCharacter(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) return true;
        // U+0080 to U+009F are C2 80 to C2 9F in UTF-8.
        if (c == 0xC2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F) return true;
        }
    }
    return false;
}

std::optional<LikeFragment> LikeFragment::of(std::string_view text) {
    if (holdsControlCharacter(text)) return std::nullopt;
    std::string pattern = "%";
    for (char ch : text) {
        // Example: 50%_off becomes %50\%\_off%.
        if (ch == '%' || ch == '_' || ch == '\\') pattern += '\\';
        pattern += ch;
    }
    pattern += '%';
    return LikeFragment(std::move(pattern));
}

} // namespace zalt::backend
