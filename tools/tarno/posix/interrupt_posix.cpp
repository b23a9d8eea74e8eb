#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "../interrupt.h"

namespace tarno_cli {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t firstSignal = 0;
int wakePipe[2] = {-1, -1};
// Wakes the scope's action thread: 1 after the first signal, 0 at the
// scope's end.
int actionPipe[2] = {-1, -1};
// The action thread is detached: a second signal ends the program from the
// handler, which must not leave a thread that no one joined. The scope's end
// waits for it through actionEnded instead.
bool actionRunning = false;
std::mutex actionMutex;
std::condition_variable actionEnded;
const char* firstText = "";
const char* secondText = "";
struct sigaction previous[3];

void writeNotice(const char* text) {
    [[maybe_unused]] const ssize_t ignored = write(STDERR_FILENO, text, strlen(text));
}

void onSignal(int signal) {
    if (firstSignal != 0) {
        writeNotice(secondText);
        _exit(128 + signal);
    }
    firstSignal = signal;
    const char byte = 1;
    [[maybe_unused]] const ssize_t woken = write(wakePipe[1], &byte, 1);
    [[maybe_unused]] const ssize_t told = write(actionPipe[1], &byte, 1);
    writeNotice(firstText);
}

// Runs action once the first signal has come; returns at the scope's end.
void runAfterFirstSignal(const std::function<void()>& action) {
    pollfd entry{actionPipe[0], POLLIN, 0};
    while (true) {
        if (poll(&entry, 1, -1) < 0) continue;  // EINTR
        char byte = 0;
        if (read(actionPipe[0], &byte, 1) != 1) continue;
        if (byte == 1) action();
        break;
    }
    std::lock_guard<std::mutex> lock(actionMutex);
    actionRunning = false;
    actionEnded.notify_all();
}

}  // namespace

InterruptScope::InterruptScope(const char* firstNotice, const char* secondNotice,
                               std::function<void()> onFirst) {
    firstText = firstNotice;
    secondText = secondNotice;
    firstSignal = 0;
    if (wakePipe[0] < 0 && pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;
    if (onFirst && pipe2(actionPipe, O_CLOEXEC) == 0) {
        actionRunning = true;
        try {
            std::thread(runAfterFirstSignal, std::move(onFirst)).detach();
        } catch (const std::system_error&) {
            actionRunning = false;  // no action, as without onFirst
        }
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals) sigaddset(&action.sa_mask, signal);
    for (size_t i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &previous[i]);
}

InterruptScope::~InterruptScope() {
    for (size_t i = 0; i < 3; ++i) sigaction(kSignals[i], &previous[i], nullptr);
    std::unique_lock<std::mutex> lock(actionMutex);
    if (actionRunning) {
        const char end = 0;
        [[maybe_unused]] const ssize_t ignored = write(actionPipe[1], &end, 1);
        actionEnded.wait(lock, [] { return !actionRunning; });
    }
    lock.unlock();
    for (int& end : actionPipe) {
        if (end >= 0) close(end);
        end = -1;
    }
}

bool interrupted() {
    return firstSignal != 0;
}

bool mustEndSoon() {
    return firstSignal == SIGHUP;
}

const char* interruptStatusHelp() {
    return "128 + N ended by signal N after a clean stop\n(130 Ctrl-C, 143 SIGTERM, 129 SIGHUP)";
}

int interruptExitStatus() {
    return firstSignal != 0 ? 128 + firstSignal : 0;
}

bool sleepUnlessInterrupted(std::chrono::milliseconds duration) {
    if (interrupted()) return false;
    pollfd wake{wakePipe[0], POLLIN, 0};
    // A signal ends the wait early through the pipe (or EINTR).
    poll(&wake, wakePipe[0] >= 0 ? 1 : 0, static_cast<int>(duration.count()));
    return !interrupted();
}

void ignoreBrokenPipe() {
    signal(SIGPIPE, SIG_IGN);
}

}  // namespace tarno_cli
