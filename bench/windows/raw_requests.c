/* The same exchange as idle_requests with a plain blocking Winsock client:
 * send "MEASure:IDLE", receive until the reply's LF.
 *   raw_requests PORT N */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <winsock2.h>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const int port = atoi(argv[1]), count = atoi(argv[2]);
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return 1;
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    struct sockaddr_in address;
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons((u_short)port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s == INVALID_SOCKET || connect(s, (struct sockaddr*)&address, sizeof address) != 0) return 1;
    const char command[] = "MEASure:IDLE\r\n";
    char reply[256];
    for (int i = 0; i < count; ++i) {
        if (send(s, command, (int)strlen(command), 0) != (int)strlen(command)) return 1;
        int length = 0;
        while (length == 0 || reply[length - 1] != '\n') {
            const int received = recv(s, reply + length, (int)sizeof reply - length, 0);
            if (received <= 0) return 1;
            length += received;
        }
    }
    closesocket(s);
    WSACleanup();
    printf("%d calls\n", count);
    return 0;
}
