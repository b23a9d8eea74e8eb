/*
 * Stores the network settings in one object guarded by one mutex. Setters convert their argument
 * before they take the lock, so only the final assignment runs under it. Getters return copies,
 * which stay valid when another thread changes the setting. Addresses are rewritten but not
 * checked for being well formed.
 */
#include "simulator/network_settings.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <optional>

namespace tarno::simulated_network {

namespace {

struct settings {
    std::mutex lock;
    std::string address = "192.168.0.2/22";
    std::string gateway = "192.168.0.1";
    std::string dns = "192.168.0.1";
    int32_t dhcp = 0;
};

// Built on first use; C++ makes that construction safe when several threads arrive together.
settings& shared() {
    static settings instance;
    return instance;
}

std::string dotted(std::string_view argument) {
    std::string text(argument);
    std::replace(text.begin(), text.end(), ',', '.');
    return text;
}

std::optional<int32_t> leading_decimal(std::string_view text) {
    constexpr std::string_view blanks = " \t\n\v\f\r";
    size_t position = 0;
    while (position < text.size() && blanks.find(text[position]) != std::string_view::npos) ++position;
    bool negative = false;
    if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
        negative = text[position] == '-';
        ++position;
    }
    const size_t first_digit = position;
    int64_t magnitude = 0;
    // One more than the int32 maximum, because -2147483648 is valid and its magnitude is
    // 2147483648. The check after each digit also keeps the int64 from overflowing on long input.
    constexpr int64_t limit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; position < text.size() && text[position] >= '0' && text[position] <= '9'; ++position) {
        magnitude = magnitude * 10 + (text[position] - '0');
        if (magnitude > limit) return std::nullopt;
    }
    if (position == first_digit) return std::nullopt;
    const int64_t value = negative ? -magnitude : magnitude;
    // Only the positive 2147483648 is refused here; the same digits after a minus sign pass.
    if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<int32_t>(value);
}

}  // namespace

std::string address() {
    std::lock_guard<std::mutex> guard(shared().lock);
    return shared().address;
}

std::string gateway() {
    std::lock_guard<std::mutex> guard(shared().lock);
    return shared().gateway;
}

std::string dns() {
    std::lock_guard<std::mutex> guard(shared().lock);
    return shared().dns;
}

int32_t dhcp() {
    std::lock_guard<std::mutex> guard(shared().lock);
    return shared().dhcp;
}

void set_address(std::string_view argument) {
    std::string text = dotted(argument);
    const size_t last_comma = argument.rfind(',');
    if (last_comma != std::string_view::npos) text[last_comma] = '/';
    std::lock_guard<std::mutex> guard(shared().lock);
    shared().address = std::move(text);
}

void set_gateway(std::string_view argument) {
    std::string text = dotted(argument);
    std::lock_guard<std::mutex> guard(shared().lock);
    shared().gateway = std::move(text);
}

void set_dns(std::string_view argument) {
    std::string text = dotted(argument);
    std::lock_guard<std::mutex> guard(shared().lock);
    shared().dns = std::move(text);
}

void set_dhcp(std::string_view argument) {
    const std::optional<int32_t> value = leading_decimal(argument);
    if (!value) return;
    std::lock_guard<std::mutex> guard(shared().lock);
    shared().dhcp = *value;
}

}  // namespace tarno::simulated_network
