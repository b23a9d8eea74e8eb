#include "transport/posix/winsock_error_map.h"

#include <cerrno>

#include "transport/winsock_errors.h"

namespace tarno::net {

namespace {

struct ErrorPair {
    int systemError;
    int32_t winsockError;
};

// Several errno names share a value on some systems (EAGAIN and EWOULDBLOCK,
// ENOTSUP and EOPNOTSUPP); the first match wins.
constexpr ErrorPair kErrorMap[] = {
    {EINTR, wsa::kInterrupted},
    {EBADF, wsa::kNotSocket},
    {EACCES, wsa::kAccessDenied},
    {EPERM, wsa::kAccessDenied},
    {EFAULT, wsa::kFault},
    {EINVAL, wsa::kInvalidArgument},
    {EMFILE, wsa::kTooManyOpen},
    {ENFILE, wsa::kTooManyOpen},
    {EAGAIN, wsa::kTimedOut},
    {EWOULDBLOCK, wsa::kTimedOut},
    {EINPROGRESS, wsa::kInProgress},
    {EALREADY, wsa::kAlready},
    {ENOTSOCK, wsa::kNotSocket},
    {EDESTADDRREQ, wsa::kDestinationRequired},
    {EMSGSIZE, wsa::kMessageSize},
    {EPROTOTYPE, wsa::kProtocolType},
    {ENOPROTOOPT, wsa::kNoProtocolOption},
    {EPROTONOSUPPORT, wsa::kProtocolNotSupported},
    {ESOCKTNOSUPPORT, wsa::kSocketTypeNotSupported},
    {EOPNOTSUPP, wsa::kOperationNotSupported},
    {ENOTSUP, wsa::kOperationNotSupported},
    {EPFNOSUPPORT, wsa::kProtocolFamilyNotSupported},
    {EAFNOSUPPORT, wsa::kAddressFamilyNotSupported},
    {EADDRINUSE, wsa::kAddressInUse},
    {EADDRNOTAVAIL, wsa::kAddressNotAvailable},
    {ENETDOWN, wsa::kNetworkDown},
    {ENETUNREACH, wsa::kNetworkUnreachable},
    {ENETRESET, wsa::kNetworkReset},
    {ECONNABORTED, wsa::kConnectionAborted},
    {ECONNRESET, wsa::kConnectionReset},
    {ENOBUFS, wsa::kNoBufferSpace},
    {ENOMEM, wsa::kNoBufferSpace},
    {EISCONN, wsa::kAlreadyConnected},
    {ENOTCONN, wsa::kNotConnected},
    {ESHUTDOWN, wsa::kShutDown},
    // A send after the peer closed or reset the connection, which Winsock
    // reports as a reset. A send after this library's own shutdown never
    // gets here (socket_communicator::write).
    {EPIPE, wsa::kConnectionReset},
    {ETOOMANYREFS, wsa::kTooManyReferences},
    {ETIMEDOUT, wsa::kTimedOut},
    {ECONNREFUSED, wsa::kConnectionRefused},
    {ELOOP, wsa::kLoop},
    {ENAMETOOLONG, wsa::kNameTooLong},
    {EHOSTDOWN, wsa::kHostDown},
    {EHOSTUNREACH, wsa::kHostUnreachable},
};

}  // namespace

int32_t negatedWinsockError(int systemError) {
    for (const ErrorPair& pair : kErrorMap) {
        if (pair.systemError == systemError) return -pair.winsockError;
    }
    // errno values are small and positive; anything else still ends negative.
    if (systemError <= 0 || systemError > 10000) return -kUnmappedSystemErrorBase;
    return -(kUnmappedSystemErrorBase + systemError);
}

}  // namespace tarno::net
