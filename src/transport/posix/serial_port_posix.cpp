// Serial ports on POSIX terminals. The descriptor is non-blocking; waits go
// through poll() together with a wake pipe that close() makes readable, so no
// wait outlives the port.

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "transport/port_users.h"
#include "transport/serial_port.h"

namespace tarno {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long close() lets buffered output drain before it discards the rest.
constexpr milliseconds kDrainDeadline{2000};
constexpr milliseconds kDrainPollInterval{5};

struct BaudConstant {
    uint32_t rate;
    speed_t constant;
};

constexpr BaudConstant kBaudRates[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},     {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},   {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200}, {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400},
#ifdef B460800
    {460800, B460800},
#endif
#ifdef B921600
    {921600, B921600},
#endif
};

bool baudConstant(uint32_t rate, speed_t& constant) {
    for (const BaudConstant& entry : kBaudRates) {
        if (entry.rate == rate) {
            constant = entry.constant;
            return true;
        }
    }
    return false;
}

bool characterSize(uint8_t bits, tcflag_t& flag) {
    switch (bits) {
        case 5:
            flag = CS5;
            return true;
        case 6:
            flag = CS6;
            return true;
        case 7:
            flag = CS7;
            return true;
        case 8:
            flag = CS8;
            return true;
        default:
            return false;
    }
}

// Input processing that would alter or drop received bytes.
constexpr tcflag_t kInputTranslation = IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL
#ifdef IUCLC
                                       | IUCLC
#endif
    ;
// XON/XOFF on output; IXOFF follows the settings.
constexpr tcflag_t kSoftwareFlowControl = IXON | IXANY;
#ifdef CRTSCTS
constexpr tcflag_t kHardwareFlowControl = CRTSCTS;
#else
constexpr tcflag_t kHardwareFlowControl = 0;
#endif
#ifdef CMSPAR
constexpr tcflag_t kStickParity = CMSPAR;
#else
constexpr tcflag_t kStickParity = 0;
#endif

int pollMilliseconds(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left);
}

// Modem-control lines; terminals without them (pseudo-terminals) refuse the
// request, which is not an error here.
void setModemLine(int fd, int line, bool asserted) {
    ::ioctl(fd, asserted ? TIOCMBIS : TIOCMBIC, &line);
}

class PosixSerialPort final : public SerialPort {
public:
    PosixSerialPort(int fd, int wakeRead, int wakeWrite)
        : fd_(fd), wakeRead_(wakeRead), wakeWrite_(wakeWrite) {}
    ~PosixSerialPort() override { close(); }

    bool configure(const serial_line_settings& settings) override {
        PortUsers::Use use(users_);
        if (!use) return false;
        setModemLine(fd_, TIOCM_DTR, settings.dtr_control != 0);
        setModemLine(fd_, TIOCM_RTS, settings.rts_control != 0);

        termios line{};
        if (::tcgetattr(fd_, &line) != 0) return false;
        speed_t speed;
        tcflag_t size;
        if (!baudConstant(settings.baud_rate, speed) || !characterSize(settings.byte_size, size))
            return false;
        if (settings.parity > 2 || (settings.stop_bits != 0 && settings.stop_bits != 2)) return false;

        // Raw bytes both ways, with no flow control and no parity check: a
        // terminal keeps these from the last program that used it, where a
        // freshly loaded Windows driver starts without them. What is not
        // named here keeps the driver's value.
        line.c_iflag &= ~(kInputTranslation | kSoftwareFlowControl | INPCK);
        if (settings.xoff_input) {
            line.c_iflag |= IXOFF;
        } else {
            line.c_iflag &= ~static_cast<tcflag_t>(IXOFF);
        }
        line.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        line.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        line.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | kHardwareFlowControl | kStickParity);
        // CLOCAL: no carrier-detect gating, as on Windows ports.
        line.c_cflag |= size | CREAD | CLOCAL;
        if (settings.parity != 0) line.c_cflag |= PARENB;
        if (settings.parity == 1) line.c_cflag |= PARODD;
        if (settings.stop_bits == 2) line.c_cflag |= CSTOPB;
        line.c_cc[VMIN] = 0;
        line.c_cc[VTIME] = 0;
        if (::cfsetispeed(&line, speed) != 0 || ::cfsetospeed(&line, speed) != 0) return false;

        ::tcflush(fd_, TCIOFLUSH);
        return ::tcsetattr(fd_, TCSANOW, &line) == 0;
    }

    int32_t bytesWaiting() override {
        PortUsers::Use use(users_);
        if (!use) return -1;
        pollfd state{fd_, POLLIN, 0};
        if (::poll(&state, 1, 0) < 0 && errno != EINTR) return -1;
        int count = 0;
        if (::ioctl(fd_, FIONREAD, &count) != 0) return -1;
        // A port that hung up or vanished reads as failed once it is empty.
        if (count == 0 && (state.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return -1;
        return count;
    }

    int32_t read(char* buffer, int32_t capacity) override {
        PortUsers::Use use(users_);
        if (!use) return -1;
        const ssize_t count = ::read(fd_, buffer, static_cast<size_t>(capacity));
        if (count >= 0) return static_cast<int32_t>(count);
        return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
    }

    int32_t write(const char* data, int32_t length, milliseconds timeout) override {
        PortUsers::Use use(users_);
        if (!use) return -1;
        const Clock::time_point deadline = Clock::now() + timeout;
        int32_t written = 0;
        while (written < length) {
            const ssize_t count = ::write(fd_, data + written, static_cast<size_t>(length - written));
            if (count > 0) {
                written += static_cast<int32_t>(count);
                continue;
            }
            if (count < 0 && errno == EINTR) continue;
            if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return -1;
            pollfd waits[2] = {{fd_, POLLOUT, 0}, {wakeRead_, POLLIN, 0}};
            const int ready = ::poll(waits, 2, pollMilliseconds(deadline));
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) return -1;
            if (ready == 0 || waits[1].revents != 0) break;  // timed out, or closing
            if ((waits[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return -1;
        }
        return written;
    }

    // One wait and one read: the readiness the wait reports stands in for the
    // count of waiting bytes.
    int32_t readWithin(char* buffer, int32_t capacity, milliseconds timeout) override {
        if (buffer == nullptr || capacity <= 0) return SerialPort::readWithin(buffer, capacity, timeout);
        PortUsers::Use use(users_);
        if (!use) return -1;
        pollfd waits[2] = {{fd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        if (::poll(waits, 2, static_cast<int>(timeout.count())) < 0) return errno == EINTR ? 0 : -1;
        const short state = waits[0].revents;
        if ((state & POLLIN) != 0) {
            const ssize_t count = ::read(fd_, buffer, static_cast<size_t>(capacity));
            if (count > 0) return static_cast<int32_t>(count);
            if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return -1;
        }
        // A port that hung up or vanished reads as failed once it is empty.
        return (state & (POLLHUP | POLLERR | POLLNVAL)) != 0 ? -1 : 0;
    }

    void purge(bool input, bool output) override {
        PortUsers::Use use(users_);
        if (!use || (!input && !output)) return;
        ::tcflush(fd_, input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH);
    }

    void waitForInput(milliseconds timeout) override {
        PortUsers::Use use(users_);
        if (!use) return;
        pollfd waits[2] = {{fd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        ::poll(waits, 2, static_cast<int>(timeout.count()));
    }

    void close() override {
        const bool first = users_.close([this] {
            const char wake = 1;
            // The pipe stays readable from now on, so every wait ends at once.
            [[maybe_unused]] const ssize_t ignored = ::write(wakeWrite_, &wake, 1);
        });
        if (!first) return;
        ::ioctl(fd_, TIOCCBRK);
        drainOutput();
        // Whatever did not drain is dropped, so that the driver's own close
        // does not wait for it.
        ::tcflush(fd_, TCIOFLUSH);
        ::ioctl(fd_, TIOCNXCL);
        ::close(fd_);
        ::close(wakeRead_);
        ::close(wakeWrite_);
    }

private:
    // tcdrain() has no time-out: watch the output queue against a deadline.
    void drainOutput() {
        const Clock::time_point deadline = Clock::now() + kDrainDeadline;
        int pending = 0;
        while (::ioctl(fd_, TIOCOUTQ, &pending) == 0 && pending > 0 && Clock::now() < deadline) {
            std::this_thread::sleep_for(kDrainPollInterval);
        }
    }

    const int fd_;
    const int wakeRead_;
    const int wakeWrite_;
    PortUsers users_;
};

}  // namespace

std::unique_ptr<SerialPort> openSerialPort(const std::string& deviceName) {
    const int fd = ::open(deviceName.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    // TIOCEXCL keeps other (unprivileged) opens out; the lock also holds
    // against privileged ones, and against a second open in this process.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TIOCEXCL) != 0) {
        ::close(fd);
        return nullptr;
    }
    int wake[2];
    if (::pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) {
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
        return nullptr;
    }
    try {
        return std::make_unique<PosixSerialPort>(fd, wake[0], wake[1]);
    } catch (...) {
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
        ::close(wake[0]);
        ::close(wake[1]);
        throw;
    }
}

std::string serialDeviceName(const std::string& portName) {
    return portName;
}

}  // namespace tarno
