#pragma once
#include "platform/Beeper.h"

namespace zalt::test {

class CountingBeeper : public Beeper {
public:
    void beep() override { ++count_; }
    int count() const { return count_; }
    void reset() { count_ = 0; }

private:
    int count_ = 0;
};

} // namespace zalt::test
