// System error numbers become the negated Winsock numbers.

#ifndef _WIN32

#include "transport/posix/winsock_error_map.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace tarno::net {
namespace {

// Several system errors share a number: EAGAIN, which a socket's receive time-out reports on POSIX
// systems, counts as timed out like ETIMEDOUT, and EPIPE counts as a reset like ECONNRESET.
TEST(WinsockErrorMap, SocketErrorsGiveTheNegatedWinsockNumber) {
    const struct {
        int systemError;
        int32_t expected;
    } cases[] = {
        {EAGAIN, -10060},       {EWOULDBLOCK, -10060}, {ETIMEDOUT, -10060},   {ECONNRESET, -10054},
        {ECONNREFUSED, -10061}, {ENOTCONN, -10057},    {EPIPE, -10054},       {ESHUTDOWN, -10058},
        {ENOTSOCK, -10038},     {EBADF, -10038},       {EINTR, -10004},       {EACCES, -10013},
        {EFAULT, -10014},       {EINVAL, -10022},      {EMFILE, -10024},      {EINPROGRESS, -10036},
        {EALREADY, -10037},     {EMSGSIZE, -10040},    {EADDRINUSE, -10048},  {EADDRNOTAVAIL, -10049},
        {ENETDOWN, -10050},     {ENETUNREACH, -10051}, {ENETRESET, -10052},   {ECONNABORTED, -10053},
        {ENOBUFS, -10055},      {EISCONN, -10056},     {EHOSTDOWN, -10064},   {EHOSTUNREACH, -10065},
        {EAFNOSUPPORT, -10047}, {EOPNOTSUPP, -10045},  {ENOPROTOOPT, -10042}, {EDESTADDRREQ, -10039},
    };
    for (const auto& c : cases)
        EXPECT_EQ(negatedWinsockError(c.systemError), c.expected) << "errno " << c.systemError;
}

TEST(WinsockErrorMap, ErrorsWithoutCounterpartStayNegativeAndDistinct) {
    // The offset of 20000 keeps these clear of the Winsock numbers in the table: where ENOENT is
    // 2, the result is -20002.
    EXPECT_EQ(negatedWinsockError(ENOENT), -(20000 + ENOENT));
    EXPECT_EQ(negatedWinsockError(ENOSPC), -(20000 + ENOSPC));
    // Zero and negative inputs are included: a failure must not come out as 0, which callers take
    // for success.
    for (int error = -5; error < 300; ++error) EXPECT_LT(negatedWinsockError(error), 0) << "errno " << error;
    // Adding 20000 to 1073741824 still fits 32 bits, so the sign must hold.
    EXPECT_LT(negatedWinsockError(1 << 30), 0);
}

}  // namespace
}  // namespace tarno::net

#endif  // _WIN32
