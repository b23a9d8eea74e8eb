/*
 * Plays a serial instrument on the master side of a pseudo-terminal: one thread splits what
 * arrives into lines, records them and writes back the responder's answers. Tests may send from
 * their own threads too, so writes take turns under writeMutex_, which also covers closing the
 * descriptors, while mutex_ guards the recorded lines. Waits on the line end after
 * kPollMilliseconds, so the thread soon notices a stop request. Closing joins that thread first,
 * because it reads master_ without a lock.
 */
#include "support/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace tarno::test {
namespace {

constexpr int kPollMilliseconds = 20;

}  // namespace

std::string PtyInstrument::answerOk(const std::string&) {
    return "OK\r\n";
}

PtyInstrument::PtyInstrument(Responder responder) : responder_(std::move(responder)) {
    // The destructor does not run when the constructor throws, so descriptors opened so far are
    // closed here.
    auto fail = [this](const std::string& why) {
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
        throw std::runtime_error(why);
    };
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) fail("no pseudo-terminal");
    char name[128];
    if (::ptsname_r(master_, name, sizeof name) != 0) fail("no pseudo-terminal name");
    slavePath_ = name;
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave_ < 0) fail("cannot open " + slavePath_);
    // Raw from the start, so nothing sent before the library opens is echoed.
    termios line{};
    ::tcgetattr(slave_, &line);
    ::cfmakeraw(&line);
    ::tcsetattr(slave_, TCSANOW, &line);
    // Started last, as the thread uses master_ at once.
    thread_ = std::thread([this] { run(); });
}

PtyInstrument::~PtyInstrument() {
    stopAndClose();
}

void PtyInstrument::stopAndClose() {
    stop_.store(true);
    // Joined before locking, since the thread may need writeMutex_ to finish an answer. The
    // responder must not call hangUp, which would make the thread join itself.
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> lock(writeMutex_);
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
    // At -1, a second call (the destructor's after hangUp) closes nothing and a later send does
    // nothing.
    slave_ = -1;
    master_ = -1;
}

void PtyInstrument::hangUp() {
    stopAndClose();
}

void PtyInstrument::send(const std::string& bytes) {
    writeAll(bytes);
}

void PtyInstrument::pauseReading(bool paused) {
    paused_.store(paused);
}

size_t PtyInstrument::unreadBytes() {
    std::lock_guard<std::mutex> lock(writeMutex_);
    int count = 0;
    if (master_ < 0 || ::ioctl(master_, FIONREAD, &count) != 0) return 0;
    return static_cast<size_t>(count);
}

std::vector<std::string> PtyInstrument::lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

bool PtyInstrument::waitForLines(size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return lines_.size() >= count; });
}

void PtyInstrument::writeAll(const std::string& bytes) {
    std::lock_guard<std::mutex> lock(writeMutex_);
    if (master_ < 0) return;
    size_t done = 0;
    while (done < bytes.size() && !stop_.load()) {
        // A non-blocking write may take only part: of 10 bytes 4 may go now, the other 6 once the
        // line has room.
        const ssize_t count = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (count > 0) {
            done += static_cast<size_t>(count);
        } else if (count < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        } else {
            pollfd wait{master_, POLLOUT, 0};
            ::poll(&wait, 1, kPollMilliseconds);
        }
    }
}

void PtyInstrument::run() {
    std::string pending;
    char block[4096];
    while (!stop_.load()) {
        if (paused_.load()) {
            ::poll(nullptr, 0, kPollMilliseconds);
            continue;
        }
        pollfd wait{master_, POLLIN, 0};
        if (::poll(&wait, 1, kPollMilliseconds) <= 0) continue;
        const ssize_t count = ::read(master_, block, sizeof block);
        // Pausing after a failed read keeps the loop from spinning if poll reports the line ready
        // again at once.
        if (count <= 0) {
            ::poll(nullptr, 0, kPollMilliseconds);
            continue;
        }
        pending.append(block, static_cast<size_t>(count));
        size_t end;
        // A block can end anywhere: "A\r\nB\r" yields the line "A" and leaves "B\r" pending.
        while ((end = pending.find("\r\n")) != std::string::npos) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 2);
            {
                // Released before the responder runs, so the responder may call lines().
                std::lock_guard<std::mutex> lock(mutex_);
                lines_.push_back(line);
            }
            changed_.notify_all();
            if (responder_) writeAll(responder_(line));
        }
    }
}

}  // namespace tarno::test
