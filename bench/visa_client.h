#pragma once

// The Python VISA client (visa_client.py) on a resource of the peer, driven
// from the benchmark so that its round trips are timed in the same run.

#include <memory>
#include <string>

#include "child_process.h"
#include "samples.h"

namespace tarno::bench {

struct VisaSetup {
    std::string python;  // the interpreter that has pyvisa and pyvisa-py
    std::string script;  // visa_client.py
};

class VisaClient {
public:
    // Opens resource and checks that command is answered with expected.
    VisaClient(const VisaSetup& setup, const std::string& resource, const std::string& command,
               const std::string& expected);

    // Empty when the client is ready, otherwise why it is not.
    const std::string& failure() const { return failure_; }
    // Runs the batch's queries, adding their times and the client's CPU time
    // over them; false on a failure.
    bool measure(const Batch& batch, Samples& into);

private:
    std::unique_ptr<ChildProcess> process_;
    std::string failure_;
};

}  // namespace tarno::bench
