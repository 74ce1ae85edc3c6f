#pragma once
// The one way text reaches a LIKE: a fragment to be found anywhere in a column, every character of
// it standing for itself. A query that matches with LIKE takes a LikeFragment, so no text reaches
// it unchecked.

#include <optional>
#include <string>
#include <string_view>

namespace zalt::backend {

// True when the text holds a control character: C0 (NUL to US), DEL, or C1 written in UTF-8.
bool holdsControlCharacter(std::string_view text);

class LikeFragment {
public:
    // Nothing for a text holding a control character. SQLite reads a LIKE pattern only up to its
    // first NUL, so a NUL would cut the pattern down to "%" and match every row; the other control
    // characters match no name typed in a text box. Such a text is refused rather than searched.
    static std::optional<LikeFragment> of(std::string_view text);

    // "%text%" with %, _ and the escape character itself escaped by "\": use with ESCAPE '\'.
    const std::string& containsPattern() const { return pattern_; }

private:
    explicit LikeFragment(std::string pattern) : pattern_(std::move(pattern)) {}
    std::string pattern_;
};

} // namespace zalt::backend
