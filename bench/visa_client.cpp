/*
 * Runs the Python client as a child process and talks to it in lines: one "ready" after the start,
 * then one request and one answer per batch. The first failure is kept as text and ends all later
 * measuring.
 */
#include "visa_client.h"

#include <sstream>
#include <stdexcept>

namespace tarno::bench {

VisaClient::VisaClient(const VisaSetup& setup, const std::string& resource, const std::string& command,
                       const std::string& expected) {
    try {
        process_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{setup.python, setup.script, resource, command, expected});
    } catch (const std::runtime_error& error) {
        failure_ = error.what();
        return;
    }
    std::string line;
    if (!process_->readLine(line)) {
        failure_ = "the VISA client ended";
    } else if (line != "ready") {
        failure_ = "VISA client: " + line;
    }
}

// It answers "CPU_NANOSECONDS TIME..." with one time per query made.
bool VisaClient::measure(const Batch& batch, Samples& into) {
    // Also guards process_, which stays null when the child could not be started.
    if (!failure_.empty()) return false;
    std::string line;
    const std::string request = std::to_string(batch.count) + " " + std::to_string(batch.limit.count());
    if (!process_->writeLine(request) || !process_->readLine(line)) {
        failure_ = "the VISA client ended";
        return false;
    }
    std::istringstream figures(line);
    long long cpuNanoseconds = -1;
    figures >> cpuNanoseconds;
    size_t read = 0;
    for (long long nanoseconds; figures >> nanoseconds; ++read) into.add(nanoseconds);
    // Text instead of figures leaves read at 0, so the client's own message becomes the failure.
    if (cpuNanoseconds < 0 || read == 0 || read > batch.count) {
        failure_ = "VISA client: " + line;
        return false;
    }
    into.addCpu(static_cast<double>(cpuNanoseconds) / 1e9, read);
    return true;
}

}  // namespace tarno::bench
