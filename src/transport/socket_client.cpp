#include "transport/socket_client.h"

#include "transport/stream_connect.h"

namespace tarno {

net::Socket socketConnect(const char* host, int32_t port) {
    // Name resolution keeps only the low 16 bits of a numeric service, so a
    // number out of range would reach another port.
    if (port < kLowestPort || port > kHighestPort) return net::kInvalidSocket;
    return net::connectStream(host, port);
}

int32_t socketSend(net::Socket socket, const char* data, int32_t length, bool moreFollows) {
    return sendInChunks(data, length, [socket, moreFollows](const char* chunk, int32_t size) {
        return net::sendSome(socket, chunk, size, moreFollows);
    });
}

int32_t socketReceive(net::Socket socket, char* buffer, int32_t size) {
    if (size < 0) return -wsa::kInvalidArgument;
    if (buffer == nullptr && size > 0) return -wsa::kFault;
    // A receive of nothing returns at once, as Winsock's does; the system's
    // own would wait for data first.
    if (size == 0) return net::checkSocket(socket);
    const int32_t received = net::receiveSome(socket, buffer, size);
    return received == 0 ? kPeerClosed : received;
}

int32_t socketDisconnect(net::Socket socket) {
    if (socket == net::kInvalidSocket) return 0;
    net::shutdownSending(socket);
    net::closeSocket(socket);
    return 0;
}

}  // namespace tarno
