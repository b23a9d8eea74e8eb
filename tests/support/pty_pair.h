#pragma once

// A pseudo-terminal whose master side plays a scripted instrument. The
// library opens the slave side as if it were a serial port; every line it
// writes (ended by CR LF) goes to the responder, and the bytes the responder
// returns are written back. The helper keeps a slave descriptor of its own
// open, so the terminal survives the library closing and reopening it.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarno::test {

class PtyInstrument {
public:
    // Given one command line without its line end; returns the bytes to send
    // back (CR LF included), or nothing.
    using Responder = std::function<std::string(const std::string& line)>;

    // Answers "OK" to every line.
    static std::string answerOk(const std::string& line);

    explicit PtyInstrument(Responder responder = answerOk);
    ~PtyInstrument();
    PtyInstrument(const PtyInstrument&) = delete;
    PtyInstrument& operator=(const PtyInstrument&) = delete;

    // The slave's device node, for example /dev/pts/3.
    const std::string& slavePath() const { return slavePath_; }

    // Sends bytes to the library unasked.
    void send(const std::string& bytes);
    // Stops (or resumes) taking bytes off the line, so the library's writes
    // back up.
    void pauseReading(bool paused);

    // Bytes the library has written that the instrument has not taken yet.
    size_t unreadBytes();

    // Hangs up: the instrument side goes away, and with it the line.
    void hangUp();

    std::vector<std::string> lines();
    bool waitForLines(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5));

private:
    void run();
    void stopAndClose();
    void writeAll(const std::string& bytes);

    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
    Responder responder_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> paused_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
    std::mutex writeMutex_;
    std::thread thread_;
};

}  // namespace tarno::test
