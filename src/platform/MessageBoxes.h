#pragma once
// Message boxes: text, title, icon and buttons in; the user's answer out. Text is always
// shown as plain text: a server's or a user's text is never read as markup.
#include <QString>

namespace zalt {

enum class MsgIcon { None, Information, Exclamation, Critical, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgAnswer { Ok, Cancel, Yes, No };

inline const QString kProgramTitle = QStringLiteral("ZaltEmissao");

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // An empty title shows the program's title.
    virtual MsgAnswer show(const QString& text, const QString& title = {}, MsgIcon icon = MsgIcon::None,
                           MsgButtons buttons = MsgButtons::Ok) = 0;
};

} // namespace zalt
