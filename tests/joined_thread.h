// A std::thread for tests that is joined on every way out of its scope.
// A failed ASSERT_* returns from the test at once, and a std::thread still
// joinable then aborts the whole binary, hiding every later test. On such an
// early way out `stop` (when given) first tells the thread to end, so the
// join cannot hang on a thread that loops until told; join() itself waits
// for the thread's own end.
#pragma once

#include <functional>
#include <thread>
#include <utility>

namespace vesk::test {

class JoinedThread {
public:
    template <typename Body>
    explicit JoinedThread(Body&& body, std::function<void()> stop = {})
        : stop_(std::move(stop)), thread_(std::forward<Body>(body)) {}
    ~JoinedThread() {
        if (!thread_.joinable()) return;
        if (stop_) stop_();
        thread_.join();
    }
    JoinedThread(const JoinedThread&) = delete;
    JoinedThread& operator=(const JoinedThread&) = delete;

    void join() {
        if (thread_.joinable()) thread_.join();
    }

private:
    std::function<void()> stop_;
    std::thread thread_;
};

}  // namespace vesk::test
