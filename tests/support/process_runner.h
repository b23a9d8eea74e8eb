#pragma once

// Runs a program as a child process and collects its exit status and output.

#include <chrono>
#include <string>
#include <vector>

namespace tarno::test {

struct ProcessResult {
    int exitStatus = -1;  // -1 when killed by a signal or timed out
    bool timedOut = false;
    std::string out;
    std::string err;
};

// Runs program with arguments; kills it after timeout.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments,
                         std::chrono::milliseconds timeout = std::chrono::seconds(60));

// A child process running in the background; killed (SIGTERM, then SIGKILL)
// and reaped when destroyed unless stop() was called.
class BackgroundProcess {
public:
    BackgroundProcess(const std::string& program, const std::vector<std::string>& arguments);
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    // Reads standard output until a whole line arrives (or timeout).
    std::string readLine(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    int pid() const { return pid_; }
    // Sends signal without waiting.
    void sendSignal(int signal);
    // Sends signal and waits for the exit status (-1 on time-out or signal death).
    int stop(int signal, std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    int pid_ = -1;
    int outFd_ = -1;
    std::string pending_;
};

}  // namespace tarno::test
