#pragma once

// Name lookups for TCP, written once over the resolver that POSIX and Winsock
// share: getaddrinfo, freeaddrinfo and getnameinfo, on the same addrinfo
// members. This header includes no system header: a platform's net_platform
// file makes its resolver from its own calls and header constants
// (makeStreamResolver), so that the calls are made there.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarno::net {

// The constants of the platform's headers that a TCP lookup needs.
struct StreamLookupConstants {
    int anyFamily;         // AF_UNSPEC
    int streamSocket;      // SOCK_STREAM
    int tcp;               // IPPROTO_TCP
    int numericHostFlags;  // AI_NUMERICHOST | AI_NUMERICSERV
    int numericHostText;   // NI_NUMERICHOST
};

// The room for a numeric host text: NI_MAXHOST on both platforms.
inline constexpr size_t kNumericHostCapacity = 1025;

template <class AddressInfo, class GetAddrInfo, class FreeAddrInfo, class GetNameInfo>
class StreamResolver {
public:
    // The resolver's answer, freed with it.
    using Answer = std::unique_ptr<AddressInfo, FreeAddrInfo>;

    StreamResolver(GetAddrInfo getAddrInfo, FreeAddrInfo freeAddrInfo, GetNameInfo getNameInfo,
                   const StreamLookupConstants& constants)
        : getAddrInfo_(getAddrInfo),
          freeAddrInfo_(freeAddrInfo),
          getNameInfo_(getNameInfo),
          constants_(constants) {}

    // The addresses host resolves to for TCP to port (any address family), in
    // the resolver's order; null when it does not resolve. numericOnly: host
    // must be a numeric address, and no name is looked up.
    Answer lookUp(const char* host, int32_t port, bool numericOnly) const {
        AddressInfo hints{};
        hints.ai_family = constants_.anyFamily;
        hints.ai_socktype = constants_.streamSocket;
        hints.ai_protocol = constants_.tcp;
        hints.ai_flags = numericOnly ? constants_.numericHostFlags : 0;
        AddressInfo* found = nullptr;
        const std::string service = std::to_string(port);
        if (getAddrInfo_(host, service.c_str(), &hints, &found) != 0) found = nullptr;
        return Answer(found, freeAddrInfo_);
    }

    // As net::resolveStream: the numeric texts of lookUp's addresses; empty
    // when host is null or does not resolve.
    std::vector<std::string> numericAddresses(const char* host, int32_t port) const {
        std::vector<std::string> addresses;
        if (host == nullptr) return addresses;
        // Freed however the loop ends, out of memory included.
        const Answer found = lookUp(host, port, false);
        for (const AddressInfo* entry = found.get(); entry != nullptr; entry = entry->ai_next) {
            char text[kNumericHostCapacity];
            if (getNameInfo_(entry->ai_addr, entry->ai_addrlen, text, sizeof text, nullptr, 0,
                             constants_.numericHostText) == 0) {
                addresses.emplace_back(text);
            }
        }
        return addresses;
    }

private:
    GetAddrInfo getAddrInfo_;
    FreeAddrInfo freeAddrInfo_;
    GetNameInfo getNameInfo_;
    StreamLookupConstants constants_;
};

// The resolver over a platform's addrinfo and its three calls.
template <class AddressInfo, class GetAddrInfo, class FreeAddrInfo, class GetNameInfo>
StreamResolver<AddressInfo, GetAddrInfo, FreeAddrInfo, GetNameInfo> makeStreamResolver(
    GetAddrInfo getAddrInfo, FreeAddrInfo freeAddrInfo, GetNameInfo getNameInfo,
    const StreamLookupConstants& constants) {
    return {getAddrInfo, freeAddrInfo, getNameInfo, constants};
}

}  // namespace tarno::net
