#pragma once

// A helper program run beside the benchmark (the instrument peer, the VISA
// client), talked to in lines through its standard input and output. Its
// standard error is the benchmark's own.

#include <memory>
#include <string>
#include <vector>

namespace tarno::bench {

class ChildProcess {
public:
    // Starts arguments[0] (a path) with the arguments; throws
    // std::runtime_error when it cannot be started.
    explicit ChildProcess(const std::vector<std::string>& arguments);
    // Ends its standard input, waits a little for it to exit, then kills it.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // One line of its output without the line end; false at its end.
    bool readLine(std::string& line);
    // Sends text and a line end.
    bool writeLine(const std::string& text);

private:
    struct Process;
    std::unique_ptr<Process> process_;
    std::string buffered_;
};

}  // namespace tarno::bench
