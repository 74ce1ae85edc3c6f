#pragma once
// MessageBoxes for tests: records every box and answers from a script.
// Boxes with a choice (OkCancel, YesNo, YesNoCancel) take the queued answers in order, then
// the default answer (Ok for OkCancel, Yes for YesNo/YesNoCancel unless changed);
// an Ok box always answers Ok and takes nothing from the queue.
#include "platform/MessageBoxes.h"
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

namespace zalt::test {

struct ShownMessage {
    QString text;
    QString title; // as passed: empty when the caller gave none (the program's title is shown)
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
    MsgAnswer answer = MsgAnswer::Ok;
};

class RecordingMessageBoxes : public MessageBoxes {
public:
    MsgAnswer show(const QString& text, const QString& title = {}, MsgIcon icon = MsgIcon::None,
                   MsgButtons buttons = MsgButtons::Ok) override;

    void enqueueAnswer(MsgAnswer answer) { answers_.push_back(answer); }
    void setDefaultOkCancelAnswer(MsgAnswer answer) { defaultOkCancel_ = answer; }
    void setDefaultYesNoAnswer(MsgAnswer answer) { defaultYesNo_ = answer; }
    // Called for each box as it is shown, before show() returns (e.g. to look at a window then).
    void setOnShow(std::function<void(const ShownMessage&)> hook) { onShow_ = std::move(hook); }

    const std::vector<ShownMessage>& messages() const { return messages_; }
    int count() const { return static_cast<int>(messages_.size()); }
    bool empty() const { return messages_.empty(); }
    // The latest box; an empty ShownMessage (text "", answer Ok) when none was shown.
    const ShownMessage& last() const;
    QStringList texts() const;
    int pendingAnswers() const { return static_cast<int>(answers_.size()); }
    void clear() { messages_.clear(); }

private:
    std::vector<ShownMessage> messages_;
    std::deque<MsgAnswer> answers_;
    MsgAnswer defaultOkCancel_ = MsgAnswer::Ok;
    MsgAnswer defaultYesNo_ = MsgAnswer::Yes;
    std::function<void(const ShownMessage&)> onShow_;
};

} // namespace zalt::test
