#include "support/RecordingMessageBoxes.h"

namespace zalt::test {

MsgAnswer RecordingMessageBoxes::show(const QString& text, const QString& title, MsgIcon icon,
                                      MsgButtons buttons) {
    MsgAnswer answer = MsgAnswer::Ok;
    if (buttons != MsgButtons::Ok) {
        if (!answers_.empty()) {
            answer = answers_.front();
            answers_.pop_front();
        } else {
            answer = buttons == MsgButtons::OkCancel ? defaultOkCancel_ : defaultYesNo_;
        }
    }
    messages_.push_back({text, title, icon, buttons, answer});
    if (onShow_) onShow_(messages_.back());
    return answer;
}

const ShownMessage& RecordingMessageBoxes::last() const {
    static const ShownMessage none;
    return messages_.empty() ? none : messages_.back();
}

QStringList RecordingMessageBoxes::texts() const {
    QStringList list;
    for (const ShownMessage& m : messages_)
        list.append(m.text);
    return list;
}

} // namespace zalt::test
