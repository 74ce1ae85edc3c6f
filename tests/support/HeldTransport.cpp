#include "support/HeldTransport.h"

#include <chrono>

namespace zalt::test {

HttpReply HeldTransport::get(const HttpRequest& request, const std::atomic<bool>& stop) {
    ++started_;
    {
        std::unique_lock lock(mutex_);
        hanging_ = held_;
        while (held_ && !stop)
            changed_.wait_for(lock, std::chrono::milliseconds(5));
        hanging_ = false;
    }
    if (stop) {
        ++stopped_;
        HttpReply stopped;
        stopped.error = QStringLiteral("Interrompido");
        return stopped;
    }
    return answers_.get(request, stop);
}

void HeldTransport::hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
}

void HeldTransport::release() {
    std::lock_guard lock(mutex_);
    held_ = false;
    changed_.notify_all();
}

} // namespace zalt::test
