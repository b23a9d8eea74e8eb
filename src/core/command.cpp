/*
 * Ends commands and records how they ended: by a judged reply, a transport failure or a refusal
 * without a reply. The result fields are written before finished, and both failure paths leave
 * succeeded at its initial false.
 */
#include "core/command.h"

#include <cstring>

namespace tarno {

// The base version judges nothing: succeeded stays false and failureText empty.
void ICommand::onReply(const std::string&) noexcept {
    finished = true;
}

void ICommand::failTransport(std::string failure) noexcept {
    failureText = std::move(failure);
    transportFailed = true;
    finished = true;
}

void ICommand::refuseWith(std::string failure) noexcept {
    failureText = std::move(failure);
    finished = true;
}

void ICommand::refuse(const std::string& reply) noexcept {
    // Building the text can throw, and this runs in judge's catch block inside noexcept functions,
    // where an escaping exception would end the process.
    try {
        failureText = failurePrefix(refusalWord());
        failureText.append(reply);
    } catch (...) {
        failureText.clear();  // out of memory: the refusal itself still stands
    }
}

void NoReturnCommand::onReply(const std::string& reply) noexcept {
    judge(reply, [&] {
        if (std::string_view(reply) != "OK") throw MalformedReply{};
    });
}

void SingleBoolReturnCommand::onReply(const std::string& reply) noexcept {
    judgeData(reply, [&] { *output = toInt(reply); });
}

void SingleStringReturnCommand::onReply(const std::string& reply) noexcept {
    judgeData(reply, [&] { copyTerminated(reply, output, capacity); });
}

void copyTerminated(const std::string& reply, char* output, size_t capacity) {
    // Checked before the copy, so a refusal writes nothing: capacity 4 takes "abc" and its zero,
    // but not "abcd".
    if (reply.size() + 1 > capacity) throw MalformedReply{};
    std::memcpy(output, reply.data(), reply.size());
    output[reply.size()] = '\0';
}

}  // namespace tarno
