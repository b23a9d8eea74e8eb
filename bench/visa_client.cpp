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

bool VisaClient::measure(size_t count, Samples& into) {
    if (!failure_.empty()) return false;
    std::string line;
    if (!process_->writeLine(std::to_string(count)) || !process_->readLine(line)) {
        failure_ = "the VISA client ended";
        return false;
    }
    std::istringstream times(line);
    size_t read = 0;
    for (long long nanoseconds; times >> nanoseconds; ++read) into.add(nanoseconds);
    if (read != count) failure_ = "VISA client: " + line;
    return read == count;
}

}  // namespace tarno::bench
