#pragma once

// tarno-sim run as a process with a scenario file written for the test, and
// the library calls the scenario tests share.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/process_runner.h"
#include "tarno.h"

namespace tarno::test {

// A file of the given text that is removed with the object.
class TextFile {
public:
    explicit TextFile(const std::string& text) {
        static std::atomic<int> count{0};
        path_ = ::testing::TempDir() + "tarno-sim-" + std::to_string(getpid()) + "-" +
                std::to_string(++count) + ".json";
        std::ofstream(path_, std::ios::binary) << text;
    }
    ~TextFile() { std::remove(path_.c_str()); }
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// tarno-sim on a free loopback port, playing a scenario file (its path, or
// a text written to a file of its own).
class ScenarioServer {
public:
    static std::unique_ptr<ScenarioServer> withText(const std::string& scenario,
                                                    const std::vector<std::string>& options = {}) {
        auto file = std::make_shared<TextFile>(scenario);
        return std::make_unique<ScenarioServer>(file->path(), options, file);
    }

    ScenarioServer(const std::string& path, const std::vector<std::string>& options,
                   std::shared_ptr<TextFile> file = nullptr)
        : file_(std::move(file)), process_(TARNO_SIM_PATH, arguments(path, options)) {
        const std::string line = process_.readLine(std::chrono::seconds(10));
        const std::string prefix = "listening on 127.0.0.1:";
        if (line.rfind(prefix, 0) == 0) port_ = std::stoi(line.substr(prefix.size()));
    }

    int port() const { return port_; }
    BackgroundProcess& process() { return process_; }

private:
    static std::vector<std::string> arguments(const std::string& path,
                                              const std::vector<std::string>& options) {
        std::vector<std::string> all = {"--port", "0", "--scenario", path};
        all.insert(all.end(), options.begin(), options.end());
        return all;
    }

    std::shared_ptr<TextFile> file_;
    BackgroundProcess process_;
    int port_ = 0;
};

// The failure text of this thread's last instrument call, "(none)" when it
// succeeded.
inline std::string lastFailure() {
    char text[4096];
    const int32_t status = TARNO_GetLastFailure(text, sizeof text);
    if (status == -1) return "(none)";
    return status == 0 ? std::string(text) : std::string("(too long)");
}

// A handle over TCP, closed with the object.
class Connection {
public:
    explicit Connection(int port) : handle_(TARNO_open_socket("127.0.0.1", port)) {}
    ~Connection() {
        if (handle_) TARNO_close_handle(handle_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    TARNO_HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    TARNO_HANDLE handle_;
};

// "config speed" through the library: the value, or the result code and
// failure text.
inline std::string speed(TARNO_HANDLE handle) {
    char value[TARNO_TEXT_CAPACITY] = "";
    const int32_t result = TARNO_GetConfig(handle, "speed", value);
    return result == RESULT_OK ? std::string(value) : std::to_string(result) + " " + lastFailure();
}

}  // namespace tarno::test
