#include "simulator/simulator.h"

#include <algorithm>

#include "simulator/line_buffer.h"
#include "simulator/time_scale.h"

namespace tarno {

simulator::simulator() : random(std::random_device{}()) {
    answer_thread = std::thread([this] { answer_loop(); });
}

simulator::~simulator() {
    shut_down();
}

void simulator::shut_down() {
    {
        std::lock_guard<std::mutex> guard(stop_lock);
        stop.store(true);
    }
    stop_signal.notify_all();
    for (restartable_countdown* countdown : {&qtf_scan, &peak_sweep, &on_peak}) countdown->stop_all();
    input_ready.notify();
    if (answer_thread.joinable()) answer_thread.join();
    // answer_loop has ended, so no task can start any more.
    std::lock_guard<std::mutex> guard(tasks_lock);
    for (countdown_task& task : tasks) {
        if (task.thread.joinable()) task.thread.join();
    }
    tasks.clear();
}

int32_t simulator::write(const char* data, int32_t length) {
    std::lock_guard<std::mutex> guard(input_lock);
    if (data != nullptr && length > 0) input_queue.insert(input_queue.end(), data, data + length);
    input_ready.notify();
    return length;
}

int32_t simulator::read(char* buffer, int32_t capacity) {
    if (buffer == nullptr || capacity <= 0) return 0;
    std::lock_guard<std::mutex> guard(output_lock);
    const size_t count = std::min(output_queue.size(), static_cast<size_t>(capacity));
    std::copy_n(output_queue.begin(), count, buffer);
    output_queue.erase(output_queue.begin(), output_queue.begin() + static_cast<std::ptrdiff_t>(count));
    return static_cast<int32_t>(count);
}

bool simulator::wait_for_output(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(output_lock);
    output_ready.wait_for(lock, limit, [this] { return !output_queue.empty() || readers_released; });
    return !output_queue.empty();
}

bool simulator::wait_for_answered_lines(uint64_t lines, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(output_lock);
    // Registered before the count is tested: a line answered after the test
    // sees the waiter, and its notification waits for output_lock, which the
    // waiter gives up only by sleeping.
    ++answer_waiters;
    answered.wait_for(lock, limit, [&] { return answered_lines.load() >= lines || readers_released; });
    --answer_waiters;
    return answered_lines.load() >= lines;
}

void simulator::release_readers() {
    {
        std::lock_guard<std::mutex> guard(output_lock);
        readers_released = true;
    }
    output_ready.notify_all();
    answered.notify_all();
}

void simulator::count_answered_line() {
    ++answered_lines;
    if (answer_waiters.load() == 0) return;
    { std::lock_guard<std::mutex> guard(output_lock); }
    answered.notify_all();
}

void simulator::push_reply(std::string_view reply) {
    {
        std::lock_guard<std::mutex> guard(output_lock);
        output_queue.insert(output_queue.end(), reply.begin(), reply.end());
        output_queue.push_back('\r');
        output_queue.push_back('\n');
    }
    output_ready.notify_all();
}

void simulator::answer_loop() {
    line_buffer line;
    while (!stop.load()) {
        input_ready.wait();
        std::lock_guard<std::mutex> guard(input_lock);
        while (!input_queue.empty()) {
            const char byte = input_queue.front();
            input_queue.pop_front();
            const bool ended = line.feed(byte, [this](std::string_view text) {
                try {
                    respond(std::string(text));
                } catch (...) {
                    // Out of memory or threads: the line goes unanswered and
                    // the host's wait for its reply times out.
                }
            });
            if (ended) count_answered_line();
        }
    }
}

// Countdown tasks.

void simulator::start_task(std::function<void()> task) {
    std::lock_guard<std::mutex> guard(tasks_lock);
    reap_finished_tasks();
    countdown_task& slot = tasks.emplace_back();
    try {
        slot.thread = std::thread([task = std::move(task), &slot] {
            task();
            slot.finished.store(true);
        });
    } catch (...) {
        tasks.pop_back();
        throw;
    }
}

void simulator::reap_finished_tasks() {
    for (auto task = tasks.begin(); task != tasks.end();) {
        if (task->finished.load()) {
            task->thread.join();
            task = tasks.erase(task);
        } else {
            ++task;
        }
    }
}

bool simulator::pause(std::chrono::milliseconds instrument_delay) {
    std::unique_lock<std::mutex> lock(stop_lock);
    return !stop_signal.wait_for(lock, simulated_delay(instrument_delay), [this] { return stop.load(); });
}

void simulator::qtf_scan_countdown(restartable_countdown::ticket start) {
    qtf_scan.run(start);
}

void simulator::peak_sweep_countdown(restartable_countdown::ticket start) {
    peak_sweep.run(start);
}

// A start while the settling runs supersedes its task: the new task counts
// the whole settling from this start.
void simulator::start_on_peak() {
    // The flags are set here rather than in the task, so that a fetch
    // answered before the task's thread runs already sees the settling.
    const restartable_countdown::ticket start = on_peak.restart(on_peak_duration, [this] {
        on_peak_stop_request.store(false);
        on_peak_running.store(true);
        on_peak_settled.store(false);
    });
    try {
        start_task([this, start] { on_peak_task(start); });
    } catch (...) {
        on_peak.if_current(start, [this] { on_peak_running.store(false); });
        throw;
    }
    on_peak_thread.store(true);
}

// Ends the settling after its count, on "MEASure:STOP" or when the simulator
// stops; a superseded task leaves the flags to the start that replaced it.
void simulator::on_peak_task(restartable_countdown::ticket start) {
    on_peak.run(start, [this] { return on_peak_stop_request.load(); });
    on_peak.if_current(start, [this] {
        on_peak_settled.store(true);
        on_peak_running.store(false);
    });
}

}  // namespace tarno
