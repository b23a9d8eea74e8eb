#pragma once

// The simulated instrument behind a simulation handle. Bytes written by the
// host go into input_queue; answer_loop assembles them into CR LF lines and
// answers each through respond, which appends at most one reply line to
// output_queue; read hands those bytes back to the host. Each line counts as
// answered once respond has returned, or, for a line too long to answer, once
// its CR LF has come: a server that hands over one line at a time waits on
// that count. The warm-up is worked out when asked for; the other timed
// procedures run as countdown tasks that the simulator owns: its destructor
// wakes them and joins them, together with answer_loop, so no thread
// outlives it.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>

#include "core/semaphore.h"
#include "simulator/restartable_countdown.h"
#include "simulator/warmup_clock.h"

namespace tarno {

class simulator {
public:
    simulator();
    ~simulator();
    simulator(const simulator&) = delete;
    simulator& operator=(const simulator&) = delete;

    // Queues the bytes for answer_loop and returns length. Waits while a line
    // is being answered (up to the second that follows a data fetch).
    int32_t write(const char* data, int32_t length);
    // Moves up to capacity pending reply bytes into buffer (no terminating
    // zero) and returns how many; 0 at once when none is pending.
    int32_t read(char* buffer, int32_t capacity);

    // Waits until a reply byte is pending, release_readers has run, or limit
    // has passed; true when a reply byte is pending.
    bool wait_for_output(std::chrono::milliseconds limit);
    // Waits until lines lines have been answered since construction (replied
    // to or not; their replies are then readable), release_readers has run,
    // or limit has passed; true when they have. Only a waiting call costs
    // the answer loop a wake-up.
    bool wait_for_answered_lines(uint64_t lines, std::chrono::milliseconds limit);
    // Makes every current and later wait_for_output and
    // wait_for_answered_lines return at once.
    void release_readers();

    // The prefix test of the command table: matches unless a byte before the
    // last of the common length differs; the argument is what follows the
    // byte after the prefix (usually a blank), or empty.
    static bool match_prefix(std::string_view line, std::string_view prefix, std::string_view& argument);

private:
    enum class test { exact, contains, prefix };
    using effect = void (simulator::*)(std::string_view argument);
    // One row of the command table: how the line is recognised, what it does,
    // and the fixed reply pushed after the effect (none when the effect
    // replies itself, or when there is no reply).
    struct response_row {
        test kind;
        std::string_view text;
        effect action;
        const char* reply;
    };
    static const response_row response_table[];

    struct countdown_task {
        std::thread thread;
        std::atomic<bool> finished{false};
    };

    // Transport side.
    void answer_loop();
    void respond(const std::string& line);
    void push_reply(std::string_view reply);
    void count_answered_line();
    void shut_down();

    // Countdown tasks.
    void start_task(std::function<void()> task);
    void reap_finished_tasks();
    // Sleeps for an instrument delay (see time_scale.h); false, early, once
    // the simulator is stopping.
    bool pause(std::chrono::milliseconds instrument_delay);
    void qtf_scan_countdown(restartable_countdown::ticket start);
    void peak_sweep_countdown(restartable_countdown::ticket start);
    void start_on_peak();
    void on_peak_task(restartable_countdown::ticket start);

    // Effects of the command table rows.
    void set_idle(std::string_view);
    void reply_warmup(std::string_view);
    void reply_periphery(std::string_view);
    void reply_data_line(std::string_view);
    void reply_completion(std::string_view);
    void stop_measurement(std::string_view);
    void skip_warmup(std::string_view);
    void reply_config(std::string_view key);
    void start_qtf_scan(std::string_view);
    void start_purge(std::string_view);
    void start_on_peak_measurement(std::string_view);
    void start_peak_sweep(std::string_view);
    void set_network_address(std::string_view argument);
    void set_network_gateway(std::string_view argument);
    void set_network_dns(std::string_view argument);
    void set_network_dhcp(std::string_view argument);
    void reply_network_address(std::string_view);
    void reply_network_gateway(std::string_view);
    void reply_network_dns(std::string_view);
    void reply_network_dhcp(std::string_view);

    // A uniform draw from 0 to 32767 (answer_loop only).
    int32_t draw();

    // Transport state. Lock order: input_lock, then output_lock.
    std::deque<char> input_queue;
    Semaphore input_ready;
    std::deque<char> output_queue;
    std::mutex input_lock;  // also held while a line is answered
    std::mutex output_lock;
    std::condition_variable output_ready;  // with output_lock
    bool readers_released = false;         // under output_lock
    std::atomic<uint64_t> answered_lines{0};
    // Calls inside wait_for_answered_lines; the answer loop wakes them only
    // when there are any.
    std::atomic<int32_t> answer_waiters{0};
    std::condition_variable answered;  // with output_lock
    std::atomic<bool> stop{false};
    std::mutex stop_lock;
    std::condition_variable stop_signal;  // with stop_lock; wakes every pause

    // Instrument state; every field may be touched by a countdown task and
    // by respond at the same time.
    std::atomic<int32_t> mode{2};  // 0 purge, 1 measuring, 2 idle
    // Worked out by the answer loop, which alone touches it.
    warmup_clock warmup{15, std::chrono::steady_clock::now()};
    // A start while the same procedure runs counts its duration anew.
    const int32_t qtf_scan_duration = 10;
    restartable_countdown qtf_scan{qtf_scan_duration};
    const int32_t peak_sweep_duration = 10;
    restartable_countdown peak_sweep{peak_sweep_duration};
    const int32_t on_peak_duration = 10;
    restartable_countdown on_peak{on_peak_duration};
    std::atomic<bool> qtf_scan_active{false};
    std::atomic<bool> on_peak_running{false};
    std::atomic<bool> peak_sweep_active{false};
    std::atomic<bool> on_peak_settled{false};
    std::atomic<bool> on_peak_stop_request{false};
    // Set while an on-peak task is recorded for "MEASure:STOP" to end; the
    // task itself is owned with the others in tasks.
    std::atomic<bool> on_peak_thread{false};
    std::atomic<int32_t> fetch_count{0};
    std::atomic<int64_t> fetch_time_base{0};
    std::minstd_rand random;

    std::mutex tasks_lock;
    std::list<countdown_task> tasks;
    std::thread answer_thread;
};

}  // namespace tarno
