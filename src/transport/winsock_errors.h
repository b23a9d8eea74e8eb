#pragma once

// Socket failure values. Every platform reports a failure as the negated
// Winsock error number, so that failure texts read the same everywhere.

#include <cstdint>

namespace tarno {

// No connection behind the transport (never connected, or closed). A value of
// this library, not a Winsock number.
inline constexpr int32_t kNoSocket = -10086;
// The peer closed the connection (a receive returned no bytes).
inline constexpr int32_t kPeerClosed = -1;
// A system error without a Winsock counterpart is reported as
// -(kUnmappedSystemErrorBase + the system's error number).
inline constexpr int32_t kUnmappedSystemErrorBase = 20000;

// Winsock error numbers (positive, as WSAGetLastError gives them).
namespace wsa {
inline constexpr int32_t kInterrupted = 10004;                 // WSAEINTR
inline constexpr int32_t kBadHandle = 10009;                   // WSAEBADF
inline constexpr int32_t kAccessDenied = 10013;                // WSAEACCES
inline constexpr int32_t kFault = 10014;                       // WSAEFAULT
inline constexpr int32_t kInvalidArgument = 10022;             // WSAEINVAL
inline constexpr int32_t kTooManyOpen = 10024;                 // WSAEMFILE
inline constexpr int32_t kWouldBlock = 10035;                  // WSAEWOULDBLOCK
inline constexpr int32_t kInProgress = 10036;                  // WSAEINPROGRESS
inline constexpr int32_t kAlready = 10037;                     // WSAEALREADY
inline constexpr int32_t kNotSocket = 10038;                   // WSAENOTSOCK
inline constexpr int32_t kDestinationRequired = 10039;         // WSAEDESTADDRREQ
inline constexpr int32_t kMessageSize = 10040;                 // WSAEMSGSIZE
inline constexpr int32_t kProtocolType = 10041;                // WSAEPROTOTYPE
inline constexpr int32_t kNoProtocolOption = 10042;            // WSAENOPROTOOPT
inline constexpr int32_t kProtocolNotSupported = 10043;        // WSAEPROTONOSUPPORT
inline constexpr int32_t kSocketTypeNotSupported = 10044;      // WSAESOCKTNOSUPPORT
inline constexpr int32_t kOperationNotSupported = 10045;       // WSAEOPNOTSUPP
inline constexpr int32_t kProtocolFamilyNotSupported = 10046;  // WSAEPFNOSUPPORT
inline constexpr int32_t kAddressFamilyNotSupported = 10047;   // WSAEAFNOSUPPORT
inline constexpr int32_t kAddressInUse = 10048;                // WSAEADDRINUSE
inline constexpr int32_t kAddressNotAvailable = 10049;         // WSAEADDRNOTAVAIL
inline constexpr int32_t kNetworkDown = 10050;                 // WSAENETDOWN
inline constexpr int32_t kNetworkUnreachable = 10051;          // WSAENETUNREACH
inline constexpr int32_t kNetworkReset = 10052;                // WSAENETRESET
inline constexpr int32_t kConnectionAborted = 10053;           // WSAECONNABORTED
inline constexpr int32_t kConnectionReset = 10054;             // WSAECONNRESET
inline constexpr int32_t kNoBufferSpace = 10055;               // WSAENOBUFS
inline constexpr int32_t kAlreadyConnected = 10056;            // WSAEISCONN
inline constexpr int32_t kNotConnected = 10057;                // WSAENOTCONN
inline constexpr int32_t kShutDown = 10058;                    // WSAESHUTDOWN
inline constexpr int32_t kTooManyReferences = 10059;           // WSAETOOMANYREFS
inline constexpr int32_t kTimedOut = 10060;                    // WSAETIMEDOUT
inline constexpr int32_t kConnectionRefused = 10061;           // WSAECONNREFUSED
inline constexpr int32_t kLoop = 10062;                        // WSAELOOP
inline constexpr int32_t kNameTooLong = 10063;                 // WSAENAMETOOLONG
inline constexpr int32_t kHostDown = 10064;                    // WSAEHOSTDOWN
inline constexpr int32_t kHostUnreachable = 10065;             // WSAEHOSTUNREACH
}  // namespace wsa

}  // namespace tarno
