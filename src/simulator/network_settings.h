#pragma once

// The simulated network settings: one set for the whole process, shared by
// every simulated instrument and kept while the library stays loaded. Safe to
// use from any thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace tarno::simulated_network {

std::string address();
std::string gateway();
std::string dns();
int32_t dhcp();

// "192,168,1,20,24" becomes "192.168.1.20/24": the last comma turns into "/",
// every other one into ".".
void set_address(std::string_view argument);
// Every comma turns into ".".
void set_gateway(std::string_view argument);
void set_dns(std::string_view argument);
// Reads a decimal int32 (leading blanks, an optional sign, digits; the rest is
// ignored). An argument that is not one keeps the old value.
void set_dhcp(std::string_view argument);

}  // namespace tarno::simulated_network
