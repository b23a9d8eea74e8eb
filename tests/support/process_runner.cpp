/*
 * Starts programs with fork and exec, their output redirected into pipes, and bounds every wait
 * with a deadline. runProcess() drains both output streams until they end or time runs out, then
 * reaps the child. BackgroundProcess keeps the child and its standard output between calls, and
 * stop() reaps it. Both share spawn() for starting and reap() for collecting the status, which
 * kills a child that outlives its deadline.
 */
#include "support/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace tarno::test {

namespace {

using Clock = std::chrono::steady_clock;

int spawn(const std::string& program, const std::vector<std::string>& arguments, int outFd, int errFd) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    // execv() needs the null end marker. The pointers refer to the caller's strings, which outlive
    // the exec.
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, STDIN_FILENO);
        // The copies made by dup2() lack the close-on-exec flag, so they survive the exec while
        // the original pipe ends close.
        dup2(outFd, STDOUT_FILENO);
        if (errFd >= 0) dup2(errFd, STDERR_FILENO);
        execv(program.c_str(), argv.data());
        // Reached only when the exec failed; 127 is also the shell's status for a command not
        // found. _exit() skips the exit handlers and stream flushing inherited from the parent.
        _exit(127);
    }
    return pid;
}

// Waits for pid until deadline; the exit status, or -1.
int reap(int pid, Clock::time_point deadline, bool* timedOut) {
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() >= deadline) {
            kill(pid, SIGKILL);
            // After SIGKILL this blocking wait is short, and it keeps the child from staying a
            // zombie.
            waitpid(pid, &status, 0);
            if (timedOut) *timedOut = true;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments,
                         std::chrono::milliseconds timeout) {
    int outPipe[2], errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) return {};
    const int pid = spawn(program, arguments, outPipe[1], errPipe[1]);
    // The parent gives up its write ends; otherwise reading would not reach end of file when the
    // child exits.
    close(outPipe[1]);
    close(errPipe[1]);
    ProcessResult result;
    const Clock::time_point deadline = Clock::now() + timeout;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0 && Clock::now() < deadline) {
        if (poll(fds, 2, 50) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            // A hang-up can come with output still in the pipe, so reading goes on until read()
            // returns 0.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[4096];
            const ssize_t count = read(fds[i].fd, buffer, sizeof buffer);
            if (count > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(count));
            } else {
                close(fds[i].fd);
                // poll() skips negative descriptors, so the finished stream is ignored while the
                // other is still read.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (pollfd& fd : fds) {
        if (fd.fd >= 0) close(fd.fd);
    }
    // Uses the same deadline, so a child still running when the time was used up reading is killed
    // at once.
    result.exitStatus = reap(pid, deadline, &result.timedOut);
    return result;
}

BackgroundProcess::BackgroundProcess(const std::string& program, const std::vector<std::string>& arguments) {
    int outPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0) return;
    pid_ = spawn(program, arguments, outPipe[1], -1);
    close(outPipe[1]);
    outFd_ = outPipe[0];
}

BackgroundProcess::~BackgroundProcess() {
    if (pid_ > 0) stop(SIGTERM, std::chrono::seconds(5));
    if (outFd_ >= 0) close(outFd_);
}

std::string BackgroundProcess::readLine(std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    while (pending_.find('\n') == std::string::npos && Clock::now() < deadline) {
        pollfd fd{outFd_, POLLIN, 0};
        if (poll(&fd, 1, 50) <= 0) continue;
        char buffer[1024];
        const ssize_t count = read(outFd_, buffer, sizeof buffer);
        // At end of file an unfinished last line stays in pending_ and is not returned.
        if (count <= 0) break;
        pending_.append(buffer, static_cast<size_t>(count));
    }
    const size_t end = pending_.find('\n');
    // An empty string thus means a timeout, the end of output or a blank line.
    if (end == std::string::npos) return {};
    std::string line = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    return line;
}

void BackgroundProcess::sendSignal(int signal) {
    if (pid_ > 0) kill(pid_, signal);
}

int BackgroundProcess::stop(int signal, std::chrono::milliseconds timeout) {
    if (pid_ <= 0) return -1;
    kill(pid_, signal);
    const int status = reap(pid_, Clock::now() + timeout, nullptr);
    // The number may be reused once the child is reaped, so later signals and the destructor must
    // not use it.
    pid_ = -1;
    return status;
}

}  // namespace tarno::test
