#pragma once
#include "platform/Clock.h"

namespace zalt::test {

// A clock that shows the time it is given (07/01/2009 10:00 unless told otherwise).
class FixedClock : public Clock {
public:
    explicit FixedClock(QDateTime now = QDateTime(QDate(2009, 1, 7), QTime(10, 0))) : now_(std::move(now)) {}
    QDateTime now() const override { return now_; }
    void set(const QDateTime& now) { now_ = now; }
    void set(const QDate& day) { now_ = QDateTime(day, now_.time()); }

private:
    QDateTime now_;
};

} // namespace zalt::test
