// Child processes through posix_spawn, with pipes to their standard input and
// output.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

#include "child_process.h"

extern char** environ;

namespace tarno::bench {

struct ChildProcess::Process {
    pid_t pid = -1;
    int input = -1;   // its standard input, our end
    int output = -1;  // its standard output, our end
};

namespace {

struct Pipe {
    int readEnd = -1;
    int writeEnd = -1;
};

Pipe makePipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    return {ends[0], ends[1]};
}

// Waits up to within for the child to exit, on a descriptor that becomes
// readable when it does; false if it is still running (or cannot be waited
// for so).
bool exitedWithin(pid_t pid, std::chrono::milliseconds within) {
    const int exitFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (exitFd < 0) return false;
    pollfd exited{exitFd, POLLIN, 0};
    int ready;
    while ((ready = ::poll(&exited, 1, static_cast<int>(within.count()))) < 0 && errno == EINTR) {
    }
    ::close(exitFd);
    return ready > 0;
}

void reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& arguments)
    : process_(std::make_unique<Process>()) {
    // A child that has gone must make writeLine fail, not end the benchmark.
    ::signal(SIGPIPE, SIG_IGN);
    const Pipe toChild = makePipe();
    const Pipe fromChild = makePipe();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild.readEnd, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild.writeEnd, STDOUT_FILENO);

    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const int failed = ::posix_spawn(&process_->pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild.readEnd);
    ::close(fromChild.writeEnd);
    process_->input = toChild.writeEnd;
    process_->output = fromChild.readEnd;
    if (failed != 0) {
        ::close(process_->input);
        ::close(process_->output);
        throw std::runtime_error("cannot start " + arguments[0]);
    }
}

ChildProcess::~ChildProcess() {
    ::close(process_->input);
    if (!exitedWithin(process_->pid, std::chrono::seconds(2))) ::kill(process_->pid, SIGKILL);
    reap(process_->pid);
    ::close(process_->output);
}

bool ChildProcess::readLine(std::string& line) {
    while (true) {
        const size_t end = buffered_.find('\n');
        if (end != std::string::npos) {
            line = buffered_.substr(0, end);
            buffered_.erase(0, end + 1);
            return true;
        }
        char block[65536];
        const ssize_t count = ::read(process_->output, block, sizeof block);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        buffered_.append(block, static_cast<size_t>(count));
    }
}

bool ChildProcess::writeLine(const std::string& text) {
    const std::string bytes = text + "\n";
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t count = ::write(process_->input, bytes.data() + sent, bytes.size() - sent);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        sent += static_cast<size_t>(count);
    }
    return true;
}

}  // namespace tarno::bench
