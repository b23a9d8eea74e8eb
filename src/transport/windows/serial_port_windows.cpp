// Serial ports on the Windows communications API. The handle is overlapped so
// that a wait for input can end on close: a one-byte read stays queued at the
// driver while someone waits, and the byte it takes is handed out first by
// the next read. Reads ask only for what the driver already holds, so they
// complete at once; writes wait for their event or the close event.

#include <windows.h>

#include <mutex>

#include "transport/port_users.h"
#include "transport/serial_port.h"

namespace tarno {
namespace {

using std::chrono::milliseconds;

constexpr DWORD kQueueSize = 4096;
constexpr DWORD kWriteTimeoutMs = 5000;
// A read of bytes the driver already holds completes at once; this bounds it
// should a purge on another thread take them first.
constexpr DWORD kQueuedReadLimitMs = 1000;

DWORD waitMilliseconds(milliseconds timeout) {
    if (timeout.count() <= 0) return 0;
    if (timeout.count() >= static_cast<long long>(INFINITE)) return INFINITE - 1;
    return static_cast<DWORD>(timeout.count());
}

// One overlapped request with its own manual-reset event.
struct Request {
    OVERLAPPED overlapped{};
    Request() { overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr); }
    ~Request() {
        if (overlapped.hEvent != nullptr) ::CloseHandle(overlapped.hEvent);
    }
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;
    bool valid() const { return overlapped.hEvent != nullptr; }
    void reset() {
        HANDLE event = overlapped.hEvent;
        overlapped = OVERLAPPED{};
        overlapped.hEvent = event;
    }
};

// Ends a started request: waits for it up to limit, cancels it after that,
// and gives the count it transferred, or -1 when it failed.
int32_t finish(HANDLE port, Request& request, DWORD limit, HANDLE wake = nullptr) {
    HANDLE events[2] = {request.overlapped.hEvent, wake};
    ::WaitForMultipleObjects(wake != nullptr ? 2 : 1, events, FALSE, limit);
    DWORD count = 0;
    if (::GetOverlappedResult(port, &request.overlapped, &count, FALSE)) return static_cast<int32_t>(count);
    if (::GetLastError() != ERROR_IO_INCOMPLETE) {
        // A cancelled or timed-out request may still have moved bytes.
        return count > 0 ? static_cast<int32_t>(count) : -1;
    }
    ::CancelIoEx(port, &request.overlapped);
    if (::GetOverlappedResult(port, &request.overlapped, &count, TRUE)) return static_cast<int32_t>(count);
    return count > 0 ? static_cast<int32_t>(count) : (::GetLastError() == ERROR_OPERATION_ABORTED ? 0 : -1);
}

class WindowsSerialPort final : public SerialPort {
public:
    WindowsSerialPort(HANDLE port, HANDLE closing) : port_(port), closing_(closing) {}
    ~WindowsSerialPort() override { close(); }

    bool valid() const { return readRequest_.valid() && peekRequest_.valid() && writeRequest_.valid(); }

    bool configure(const serial_line_settings& settings) override {
        PortUsers::Use use(users_);
        if (!use) return false;
        // Reads never ask for more than is queued, except the one-byte read
        // behind waitForInput, which waits for its byte: no read time-out.
        COMMTIMEOUTS timeouts{};
        timeouts.WriteTotalTimeoutConstant = kWriteTimeoutMs;
        ::SetCommTimeouts(port_, &timeouts);

        DCB line{};
        line.DCBlength = sizeof(line);
        ::GetCommState(port_, &line);
        line.BaudRate = settings.baud_rate;
        line.ByteSize = settings.byte_size;
        line.Parity = settings.parity;
        line.StopBits = settings.stop_bits;
        line.fInX = settings.xoff_input ? TRUE : FALSE;
        line.fDtrControl = settings.dtr_control;
        line.fRtsControl = settings.rts_control;
        // Raw bytes with no flow control, whatever the driver had before.
        line.fBinary = TRUE;
        line.fParity = FALSE;
        line.fOutxCtsFlow = FALSE;
        line.fOutxDsrFlow = FALSE;
        line.fDsrSensitivity = FALSE;
        line.fOutX = FALSE;
        line.fErrorChar = FALSE;
        line.fNull = FALSE;
        line.fAbortOnError = FALSE;
        ::SetCommMask(port_, EV_RXCHAR);
        ::SetupComm(port_, kQueueSize, kQueueSize);
        ::PurgeComm(port_, PURGE_TXCLEAR | PURGE_RXCLEAR);
        return ::SetCommState(port_, &line) != 0;
    }

    int32_t bytesWaiting() override {
        PortUsers::Use use(users_);
        if (!use) return -1;
        std::lock_guard<std::mutex> lock(readMutex_);
        collectPeek();
        const int32_t held = hasPeeked_ ? 1 : 0;
        if (failed_) return held > 0 ? held : -1;
        // While the one-byte read is queued it takes the next byte; bytes
        // behind it show once it has completed.
        if (peekPending_) return held;
        DWORD errors = 0;
        COMSTAT status{};
        if (!::ClearCommError(port_, &errors, &status)) return held > 0 ? held : -1;
        return held + static_cast<int32_t>(status.cbInQue);
    }

    int32_t read(char* buffer, int32_t capacity) override {
        PortUsers::Use use(users_);
        if (!use) return -1;
        if (capacity <= 0) return 0;
        std::lock_guard<std::mutex> lock(readMutex_);
        collectPeek();
        int32_t count = 0;
        if (hasPeeked_) {
            buffer[count++] = peeked_;
            hasPeeked_ = false;
        }
        if (peekPending_ || count == capacity) return count;
        if (failed_) return count > 0 ? count : -1;
        DWORD errors = 0;
        COMSTAT status{};
        if (!::ClearCommError(port_, &errors, &status)) return count > 0 ? count : -1;
        const DWORD wanted = std::min<DWORD>(status.cbInQue, static_cast<DWORD>(capacity - count));
        if (wanted == 0) return count;
        readRequest_.reset();
        DWORD got = 0;
        if (::ReadFile(port_, buffer + count, wanted, &got, &readRequest_.overlapped))
            return count + static_cast<int32_t>(got);
        if (::GetLastError() != ERROR_IO_PENDING) return count > 0 ? count : -1;
        const int32_t finished = finish(port_, readRequest_, kQueuedReadLimitMs);
        if (finished < 0) return count > 0 ? count : -1;
        return count + finished;
    }

    int32_t write(const char* data, int32_t length, milliseconds timeout) override {
        PortUsers::Use use(users_);
        if (!use) return -1;
        if (length <= 0) return 0;
        std::lock_guard<std::mutex> lock(writeMutex_);
        writeRequest_.reset();
        DWORD written = 0;
        if (::WriteFile(port_, data, static_cast<DWORD>(length), &written, &writeRequest_.overlapped))
            return static_cast<int32_t>(written);
        if (::GetLastError() != ERROR_IO_PENDING) return -1;
        return finish(port_, writeRequest_, waitMilliseconds(timeout), closing_);
    }

    void purge(bool input, bool output) override {
        PortUsers::Use use(users_);
        if (!use || (!input && !output)) return;
        DWORD flags = 0;
        if (input) flags |= PURGE_RXCLEAR;
        if (output) flags |= PURGE_TXCLEAR;
        ::PurgeComm(port_, flags);
        if (input) {
            std::lock_guard<std::mutex> lock(readMutex_);
            hasPeeked_ = false;
        }
    }

    void waitForInput(milliseconds timeout) override {
        PortUsers::Use use(users_);
        if (!use) return;
        {
            std::lock_guard<std::mutex> lock(readMutex_);
            collectPeek();
            if (hasPeeked_ || failed_) return;
            if (!peekPending_) {
                DWORD errors = 0;
                COMSTAT status{};
                if (!::ClearCommError(port_, &errors, &status)) {
                    failed_ = true;
                    return;
                }
                if (status.cbInQue > 0) return;
                startPeek();
                if (!peekPending_) return;
            }
        }
        HANDLE events[2] = {peekRequest_.overlapped.hEvent, closing_};
        ::WaitForMultipleObjects(2, events, FALSE, waitMilliseconds(timeout));
    }

    void close() override {
        // Stays signalled, so every wait ends at once.
        if (!users_.close([this] { ::SetEvent(closing_); })) return;
        if (peekPending_) {
            ::CancelIoEx(port_, &peekRequest_.overlapped);
            DWORD ignored = 0;
            ::GetOverlappedResult(port_, &peekRequest_.overlapped, &ignored, TRUE);
            peekPending_ = false;
        }
        ::ClearCommBreak(port_);
        ::SetCommMask(port_, 0);
        ::FlushFileBuffers(port_);
        ::PurgeComm(port_, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR);
        ::CloseHandle(port_);
        ::CloseHandle(closing_);
    }

private:
    // Under readMutex_: queues the one-byte read.
    void startPeek() {
        peekRequest_.reset();
        DWORD got = 0;
        if (::ReadFile(port_, &peeked_, 1, &got, &peekRequest_.overlapped)) {
            hasPeeked_ = got == 1;
            return;
        }
        if (::GetLastError() == ERROR_IO_PENDING) {
            peekPending_ = true;
        } else {
            failed_ = true;
        }
    }

    // Under readMutex_: takes the one-byte read's result once it is done.
    void collectPeek() {
        if (!peekPending_) return;
        DWORD got = 0;
        if (::GetOverlappedResult(port_, &peekRequest_.overlapped, &got, FALSE)) {
            peekPending_ = false;
            hasPeeked_ = got == 1;
            return;
        }
        const DWORD error = ::GetLastError();
        if (error == ERROR_IO_INCOMPLETE) return;
        peekPending_ = false;
        // A purge cancels it without harm; anything else means the line failed.
        if (error != ERROR_OPERATION_ABORTED) failed_ = true;
    }

    const HANDLE port_;
    const HANDLE closing_;
    PortUsers users_;

    std::mutex readMutex_;
    Request readRequest_;
    Request peekRequest_;
    char peeked_ = 0;
    bool peekPending_ = false;
    bool hasPeeked_ = false;
    bool failed_ = false;

    std::mutex writeMutex_;
    Request writeRequest_;
};

}  // namespace

std::unique_ptr<SerialPort> openSerialPort(const std::string& deviceName) {
    // Share mode 0: the port is held exclusively.
    HANDLE port = ::CreateFileA(deviceName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
    if (port == INVALID_HANDLE_VALUE) return nullptr;
    HANDLE closing = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (closing == nullptr) {
        ::CloseHandle(port);
        return nullptr;
    }
    std::unique_ptr<WindowsSerialPort> opened;
    try {
        opened = std::make_unique<WindowsSerialPort>(port, closing);
    } catch (...) {
        ::CloseHandle(port);
        ::CloseHandle(closing);
        throw;
    }
    if (!opened->valid()) return nullptr;  // its close releases both handles
    return opened;
}

// COM1 to COM9 open as they are; longer names (COM10 and above) only in the
// device namespace.
std::string serialDeviceName(const std::string& portName) {
    if (portName.size() <= 4 || portName.rfind("\\\\.\\", 0) == 0) return portName;
    return "\\\\.\\" + portName;
}

}  // namespace tarno
