#pragma once

// Command objects: one command text on its way to the instrument, and the
// judgement of the one reply line that comes back.

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "core/reply_helpers.h"

namespace tarno {

class ICommand {
public:
    explicit ICommand(std::string commandText) : text(std::move(commandText)) {}
    virtual ~ICommand() = default;
    ICommand(const ICommand&) = delete;
    ICommand& operator=(const ICommand&) = delete;

    // Judges the reply (without its line end): fills the output and sets
    // succeeded, or sets failureText; sets finished as its very last step and
    // lets nothing escape. Called at most once, on the thread carrying the
    // exchange.
    virtual void onReply(const std::string& reply) noexcept;

    // Ends the command as a transport failure (write failed, no reply in time,
    // handle closed). Called by the communicator instead of onReply.
    void failTransport(std::string text) noexcept;
    // Ends the command as refused with this failure text, without a reply
    // to judge (the reply line was too long).
    void refuseWith(std::string text) noexcept;
    // Whether onReply would accept reply, judged without touching the
    // output. The engine asks it of a line that may be the late reply of the
    // command before (see communicator.h). By default any line is taken.
    virtual bool wouldAccept(const std::string& reply) const noexcept {
        return static_cast<void>(reply), true;
    }
    // The word its refusals start with: the command text, or the class's
    // fixed word.
    virtual std::string_view refusalWord() const noexcept { return text; }

    bool transportFailed = false;
    // Set once the command is ended, by whichever of the three ways.
    bool finished = false;
    const std::string text;
    std::string failureText;
    bool succeeded = false;

protected:
    // Runs parse; on success sets succeeded, on MalformedReply (or any other
    // failure) sets failureText to failurePrefix(refusalWord()) + reply. Out
    // of memory, the reply is not judged: the command ends as a transport
    // failure without text. Sets finished either way.
    template <class Parse>
    void judge(const std::string& reply, Parse&& parse) noexcept {
        try {
            parse();
            succeeded = true;
        } catch (const std::bad_alloc&) {
            failTransport(std::string());
        } catch (...) {
            refuse(reply);
        }
        finished = true;
    }

    // Judges a reply that must not be an error reply before parse runs.
    template <class Parse>
    void judgeData(const std::string& reply, Parse&& parse) noexcept {
        judge(reply, [&] {
            if (isErrorReply(reply)) throw MalformedReply{};
            parse();
        });
    }

private:
    void refuse(const std::string& reply) noexcept;
};

// Whether a Command built with text and scratch storage of type Output
// accepts reply (true when even the scratch command cannot be made).
template <class Command, class Output>
bool acceptedOnScratch(const std::string& text, const std::string& reply) noexcept {
    try {
        Output scratch{};
        Command probe(text, &scratch);
        probe.onReply(reply);
        return probe.succeeded;
    } catch (...) {
        return true;
    }
}

// Accepts exactly "OK".
class NoReturnCommand : public ICommand {
public:
    using ICommand::ICommand;
    void onReply(const std::string& reply) noexcept override;
    bool wouldAccept(const std::string& reply) const noexcept override { return reply == "OK"; }
};

// Accepts a decimal integer that is not an error reply; refusals carry the
// fixed word "Complete" whatever the command text.
class SingleBoolReturnCommand : public ICommand {
public:
    using ICommand::ICommand;
    SingleBoolReturnCommand(std::string commandText, int32_t* value)
        : ICommand(std::move(commandText)), output(value) {}
    void onReply(const std::string& reply) noexcept override;
    bool wouldAccept(const std::string& reply) const noexcept override {
        return acceptedOnScratch<SingleBoolReturnCommand, int32_t>(text, reply);
    }
    std::string_view refusalWord() const noexcept override { return "Complete"; }
    int32_t* output = nullptr;
};

// Accepts any reply that is not an error reply and copies it with a
// terminating zero into a buffer of capacity bytes; a reply that does not fit
// is refused.
class SingleStringReturnCommand : public ICommand {
public:
    using ICommand::ICommand;
    SingleStringReturnCommand(std::string commandText, char* buffer, size_t bufferCapacity)
        : ICommand(std::move(commandText)), output(buffer), capacity(bufferCapacity) {}
    void onReply(const std::string& reply) noexcept override;
    char* output = nullptr;
    size_t capacity = 0;
};

// Copies reply and a zero into a buffer of capacity bytes; throws
// MalformedReply when it does not fit.
void copyTerminated(const std::string& reply, char* output, size_t capacity);

}  // namespace tarno
