// The pad library's Win32 binding (hid_calls_win.cpp, pad_system_win.cpp)
// against real handles: a named pipe opened through openDevice plays a pad
// that serves input reports and takes output reports with the same
// overlapped calls; the library's read and write sit on top. No HID device
// is needed, so this runs under Wine.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "input/pad/hid_calls.h"
#include "input/pad/pad_overlapped.h"
#include "input/pad/pad_report.h"
#include "input/pad/pad_system.h"
#include "tests/joined_thread.h"

namespace vesk::test {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
    return b;
}

// The pad's end of the pipe, and the library's handle on the other.
class PadPipeTest : public ::testing::Test {
protected:
    void SetUp() override {
        setHidCalls(&windowsHidCalls());
        static int serial = 0;
        path = L"\\\\.\\pipe\\vesk-pad-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++serial);
        server = CreateNamedPipeW(path.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT,
                                  1, 4096, 4096, 0, nullptr);
        ASSERT_NE(server, INVALID_HANDLE_VALUE);
        device = hidCalls().openDevice(reinterpret_cast<const char16_t*>(path.c_str()));
        ASSERT_NE(device, nullptr);
        ConnectNamedPipe(server, nullptr);  // the client is connected already
    }
    void TearDown() override {
        if (device) hidCalls().closeHandle(device);
        if (server != INVALID_HANDLE_VALUE) CloseHandle(server);
        EXPECT_EQ(padHeldIoCount(), 0) << "an operation never finished";
        setHidCalls(nullptr);
    }
    void serve(const Bytes& report) {
        DWORD n = 0;
        ASSERT_TRUE(WriteFile(server, report.data(), static_cast<DWORD>(report.size()), &n, nullptr));
        ASSERT_EQ(n, report.size());
    }
    Bytes take() {
        Bytes b(4096);
        DWORD n = 0;
        EXPECT_TRUE(ReadFile(server, b.data(), static_cast<DWORD>(b.size()), &n, nullptr));
        b.resize(n);
        return b;
    }

    std::wstring path;
    HANDLE server = INVALID_HANDLE_VALUE;
    void* device = nullptr;
};

TEST_F(PadPipeTest, ReportsAreReadAndWrittenThroughTheOverlappedCalls) {
    const Bytes report = pattern(78, 1);
    serve(report);
    uint8_t buffer[2496] = {};
    uint32_t received = 0;
    ASSERT_EQ(padReadReport(device, buffer, sizeof buffer, &received, false), 0);
    ASSERT_EQ(received, 78u);
    EXPECT_EQ(Bytes(buffer, buffer + 78), report);

    // A read that waits without limit, answered later.
    JoinedThread late([&] {
        Sleep(50);
        serve(pattern(64, 9));
    });
    ASSERT_EQ(padReadReport(device, buffer, sizeof buffer, &received, true), 0);
    late.join();
    EXPECT_EQ(Bytes(buffer, buffer + received), pattern(64, 9));

    const Bytes out = pattern(48, 3);
    ASSERT_EQ(padOverlappedWrite(device, out.data(), 48, 1000), 0);
    EXPECT_EQ(take(), out);
}

// Nobody answers: the read gives up after its 5 s, is cancelled and waited
// for, and the caller's buffer is untouched; the report that comes later is
// there for the next read, whole.
TEST_F(PadPipeTest, ReadThatTimesOutIsCancelledAndLeavesTheBufferAlone) {
    uint8_t buffer[128];
    std::memset(buffer, 0xCC, sizeof buffer);
    uint32_t received = 0xDEAD;
    EXPECT_EQ(padReadReport(device, buffer, sizeof buffer, &received, false), PAD_E_DEVICE_IO);
    EXPECT_EQ(received, 0xDEADu);
    EXPECT_EQ(Bytes(buffer, buffer + sizeof buffer), Bytes(sizeof buffer, 0xCC));
    serve(pattern(64, 5));
    Sleep(50);
    EXPECT_EQ(Bytes(buffer, buffer + sizeof buffer), Bytes(sizeof buffer, 0xCC)) << "the cancelled read wrote later";
    ASSERT_EQ(padReadReport(device, buffer, sizeof buffer, &received, false), 0);
    EXPECT_EQ(Bytes(buffer, buffer + received), pattern(64, 5));
}

// Cancelling every operation on the handle (what giving a record back does)
// ends a read that another thread waits on without limit.
TEST_F(PadPipeTest, CancelOfEveryOperationEndsAReadWaitingWithoutLimit) {
    std::atomic<int32_t> result{1};
    uint8_t buffer[64];
    std::memset(buffer, 0xCC, sizeof buffer);
    std::thread reader([&] {
        uint32_t received = 0;
        result = padReadReport(device, buffer, sizeof buffer, &received, true);
    });
    Sleep(100);  // the read is pending by now (nothing was served)
    EXPECT_EQ(result.load(), 1);
    // Repeated: on a loaded machine the read may not be pending yet.
    for (int i = 0; i < 200 && result.load() == 1; ++i) {
        hidCalls().cancelIo(device, nullptr);
        Sleep(10);
    }
    if (result.load() == 1) {
        ADD_FAILURE() << "the cancel left the read waiting";
        serve(pattern(64, 1));  // let the reader go
    }
    reader.join();
    EXPECT_EQ(result.load(), PAD_E_DEVICE_IO);
    EXPECT_EQ(Bytes(buffer, buffer + sizeof buffer), Bytes(sizeof buffer, 0xCC));
}

// Threads and the clock of the Win32 seam: a wait on a thread that does not
// end is bounded, and the thread's handle works after it ends.
TEST(PadSystemWinTest, ThreadWaitIsBoundedAndEndsWhenTheThreadDoes) {
    const PadSystemCalls& sys = *padWin32System();
    static HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    PadThreadHandle t = sys.startThread([](void*) { WaitForSingleObject(release, 10000); }, nullptr);
    ASSERT_NE(t, nullptr);
    const uint32_t before = sys.timeMs();
    EXPECT_FALSE(sys.waitThread(t, 100));
    EXPECT_GE(sys.timeMs() - before, 90u);
    SetEvent(release);
    EXPECT_TRUE(sys.waitThread(t, 5000));
    sys.closeThread(t);
    uint32_t period = 0;
    EXPECT_TRUE(sys.timerMinPeriod(&period));
    EXPECT_GE(period, 1u);
}

}  // namespace
}  // namespace vesk::test
