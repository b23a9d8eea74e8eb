/*
 * TARNO.CommandLibrary - host-side command library of the laser photoacoustic
 * gas analyser.
 *
 * Plain C interface. Every instrument function sends one command line to the
 * instrument and handles one reply line; it returns a result code
 * (TARNO_Result) and, when it fails after its command was queued, leaves one
 * failure text in a library-wide queue that TARNO_GetError drains.
 *
 *   TARNO_Init(0);                       // 1 = simulated instruments
 *   TARNO_HANDLE h = TARNO_open_socket("192.168.0.2", 5025);
 *   if (h) {
 *       FetchDataRecord rec;
 *       if (TARNO_FetchData(h, &rec) != RESULT_OK) {
 *           char text[512];
 *           while (TARNO_GetError(h, text, sizeof text) == 0)
 *               fprintf(stderr, "%s\n", text);
 *       }
 *       TARNO_close_handle(h);
 *   }
 *   TARNO_Release();
 *
 * Threads: any thread may call any function. Calls on one handle are sent one
 * at a time, in the order they were made. Each call's reply time-out (20 s,
 * see TARNO_SetReplyTimeout) counts from the moment it is made, its wait
 * behind earlier calls on the handle included: a call still in line when it
 * passes fails with RESULT_FAILED and the text "Command not sent: the calls
 * before it used up its reply time-out".
 *
 * Handles are checked: every function looks its handle up among the open
 * ones before it touches anything, so a closed, never-issued or garbage value
 * gives RESULT_FAILED (no failure text; TARNO_close_handle ignores it) and
 * never reaches memory that is gone. A handle value is issued once and never
 * again while the library is loaded, so a stale handle cannot reach a newer
 * instrument.
 *
 * Which reply belongs to which call (replies carry no tag, so the library
 * keeps the conversation in step):
 * - A line is a call's reply only when it arrives after the call's command
 *   was written and before the call ended. Lines that arrive between calls
 *   (sent unasked, or a late reply) are dropped, and so is a line the
 *   instrument had begun before the command was written. Each CR LF ends one
 *   line, however the bytes arrive; a second line during one call is
 *   dropped.
 * - A call that got no reply after its command was written (time-out,
 *   TARNO_Cancel) owes a line: the next line to arrive may be its late
 *   reply. Between calls it is dropped as any line is. While the next call
 *   waits, it is dropped when that call would not accept it (a data line
 *   where "OK" is due, an integer where a record is due), and the next call
 *   goes on waiting for its own reply; an error reply, or a line that the
 *   call accepts, is taken as its own, since a late reply of the same form
 *   cannot be told apart by order alone. Either way the call after that is
 *   in step again, and an instrument that never answers a command costs no
 *   later call its reply. The simulated instrument answers at once or
 *   never, so there no call owes.
 * - Once the connection or port is gone (the instrument closed it, a read
 *   failed), every call fails at once with RESULT_FAILED: the first with
 *   the text "Communication error. Error code: " and the failure value (-1
 *   when the peer closed), later ones with "Command not sent: the connection
 *   was closed. Error code: " and the same value. Close the handle and open
 *   it again.
 *
 * Numbers are written into command texts and read from replies with a full
 * stop as decimal point, whatever locale the application has set.
 *
 * Replies are lines ended by CR LF. A line longer than 1 MiB is never a
 * reply: its bytes are dropped as they come, and once its end arrives the
 * command waiting for it is refused (RESULT_REJECTED, with the text: the
 * command's prefix, as in its other refusals, then " command execute failed.
 * Received message was longer than 1048576 bytes"). No more than one line
 * (at most 1 MiB) is kept per handle, so neither an instrument that streams
 * without line ends nor one that floods lines can exhaust the application's
 * memory.
 * Out of memory, no function crashes, leaks or lets an exception out: an open
 * gives null, SC_Connect TARNO_INVALID_SOCKET, TARNO_list -2 or -4, an
 * instrument function RESULT_FAILED (see there). TARNO_Init, TARNO_Release,
 * TARNO_close_handle, TARNO_SetTCPTimeout, TARNO_GetError, the SC_*
 * functions but SC_Connect, and the extension functions allocate no memory
 * of their own.
 * docs/reliability.md lists what the library promises under faults.
 */
#ifndef TARNO_H
#define TARNO_H

#include <stdint.h>

#if defined(_WIN32)
#if defined(TARNO_BUILDING_LIBRARY)
#define TARNO_API __declspec(dllexport)
#elif defined(TARNO_STATIC_LIBRARY) /* linked in, not through the DLL */
#define TARNO_API
#else
#define TARNO_API __declspec(dllimport)
#endif
#define TARNO_CALL __cdecl
#else
#if defined(TARNO_BUILDING_LIBRARY)
#define TARNO_API __attribute__((visibility("default")))
#else
#define TARNO_API
#endif
#define TARNO_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------ */
/* Result codes and handles                                                  */
/* ------------------------------------------------------------------------ */

/* Result of every instrument function. */
typedef enum TARNO_Result {
    /* Sent, answered, and the reply accepted (and parsed into the caller's
     * storage where the function has any). No failure text. */
    RESULT_OK = 0,
    /* The handle was null, closed or unknown, or a required pointer argument
     * was null, and nothing was sent (no failure text); or a text argument
     * held CR or LF and nothing was sent (one failure text); or the exchange
     * failed (one failure text): the command could not be written within the
     * reply time-out (the text "-10060" when the instrument did not take it
     * in time), no reply came within it (an empty text), the connection was
     * gone, the call was cancelled or the handle closed during it. */
    RESULT_FAILED = -1,
    /* A reply arrived and was refused: an error reply ("ERROR..."), a reply
     * other than the one expected, or one of the wrong form. One failure
     * text: the command's prefix, " command execute failed. Received message
     * is: " and the reply as received. Also a reply line longer than 1 MiB
     * (see above for its text). */
    RESULT_REJECTED = -2,
    /* The handle is closing; nothing was sent. No failure text. */
    RESULT_NOT_QUEUED = -3
} TARNO_Result;

/* An open instrument. Null means no handle. */
typedef struct tarno_instrument* TARNO_HANDLE;

/* Capacity in bytes that the text buffers of TARNO_GetIPAddress,
 * TARNO_GetIPGateway, TARNO_GetIPDNS, TARNO_GetConfig and TARNO_Status must
 * provide. The Get functions deliver a reply of at most
 * TARNO_TEXT_CAPACITY - 1 bytes and its terminating zero; TARNO_Status a reply
 * of at most TARNO_TEXT_CAPACITY bytes without zero. A longer reply is refused
 * (RESULT_REJECTED, the buffer untouched): nothing is ever written beyond this
 * capacity. */
#define TARNO_TEXT_CAPACITY 1024

/* ------------------------------------------------------------------------ */
/* Library entry, handles and failure texts                                  */
/* ------------------------------------------------------------------------ */

/* simulate non-zero: every handle opened from now on talks to an in-process
 * simulated instrument (for the rest of the library's life). 0: start the
 * network stack. Always returns 0. */
TARNO_API int32_t TARNO_CALL TARNO_Init(int32_t simulate);

/* Cleans up one start of the network stack made by TARNO_Init(0) (unless in
 * simulation mode); with none left to clean up, does nothing, so that the
 * application's own start (SC_Init) stays. Closes no handle. Always returns
 * 0. */
TARNO_API int32_t TARNO_CALL TARNO_Release(void);

/* Unloading. A handle's threads run library code until it is closed, so the
 * library keeps itself loaded. On Windows, opening the first handle (of any
 * kind, simulated ones included) pins the DLL: from then on FreeLibrary never
 * unloads it. Before that, FreeLibrary unloads it once each thread that made
 * an instrument call or called TARNO_GetLastFailure has ended (that thread's
 * last outcome holds the DLL). On Linux the library is linked nodelete:
 * dlclose never unmaps it, handle or not. A library kept loaded and loaded
 * again is the same library with its state: simulation mode, open handles
 * (still usable by their values), queued failure texts, network starts. */

/* Opens the instrument with this serial number, or this port name (on Linux
 * its device node path, for example /dev/ttyUSB0; on Windows COM3 or
 * \\.\COM12), over its serial line at 115200 baud, 8N1, with no hardware or
 * software flow control (whatever an earlier program left on the line). A
 * port that the device list does not show (a virtual COM port, an adapter
 * without a USB parent, a pseudo-terminal such as /dev/pts/3) is still opened
 * by its port name, given in that form, while it exists. Null when no such
 * instrument is attached or its port cannot be opened (held by another handle
 * or program). No failure text. */
TARNO_API TARNO_HANDLE TARNO_CALL TARNO_open_sn(const char* serialNumber);

/* Opens the instrument at host (name or numeric address) and TCP port, and
 * discards what the instrument sends until it has been quiet for a second,
 * or for at most 3 s in all when it keeps sending. Each address the name
 * resolves to is tried in turn until one accepts ("localhost" may give ::1
 * before 127.0.0.1). Null when the port is outside 1..65535, the name does
 * not resolve or no address accepts. No failure text. */
TARNO_API TARNO_HANDLE TARNO_CALL TARNO_open_socket(const char* host, int32_t port);

/* Closes the handle. The call in progress on it ends at once with
 * RESULT_FAILED and the text "Command ended: the handle was closed"; callers
 * still queued on it get RESULT_FAILED with the text "Command not sent: the
 * handle was closed". A call made on it once the close has begun sends
 * nothing and queues no failure text: it gets RESULT_FAILED, as on any
 * unknown handle, or RESULT_NOT_QUEUED when it found the handle just before
 * the close began. Returns once none of them is inside the library any more
 * (for a command being written or read, at most about 100 ms). A null,
 * closed or unknown handle is ignored. */
TARNO_API void TARNO_CALL TARNO_close_handle(TARNO_HANDLE handle);

/* Sets the TCP time-out of a TCP handle, in milliseconds: each later call on
 * it, the write of its command and the wait for its reply, ends after at
 * most this long (or the reply time-out, if that is shorter). 0 removes the
 * bound again (the reply time-out alone, 20 s by default). Silence between
 * calls is never limited: an idle handle stays usable. A reply that does not
 * come in time fails the call as any reply time-out does; a command that the
 * instrument does not take in time fails with the text "-10060". 0 on
 * success; -1 for a null, closed, unknown or non-TCP handle, a negative
 * time-out, or when the system refuses. */
TARNO_API int32_t TARNO_CALL TARNO_SetTCPTimeout(TARNO_HANDLE handle, int32_t timeoutMs);

/* Takes the oldest failure text out of the library-wide queue (texts of all
 * handles, in the order they arose) and copies it with a terminating zero.
 * handle is only tested for null.
 *   0  text copied;
 *  -1  null handle, or no text queued (buffer untouched);
 *  -2  size smaller than the text's length plus one, or buffer null: the
 *      text is taken out of the queue and lost.
 * The queue keeps the newest 1024 texts and at most 4 MiB; older texts are
 * dropped as newer ones arrive. */
TARNO_API int32_t TARNO_CALL TARNO_GetError(TARNO_HANDLE handle, char* buffer, int32_t size);

/* ------------------------------------------------------------------------ */
/* Device list                                                               */
/* ------------------------------------------------------------------------ */

/* Writes the attached instruments as "id,description,id,description..."
 * (description: vid&pid&product&manufacturer&port&COM) into buffer, zero
 * filled, with no terminator when the text fills it exactly. The id is the
 * serial number that TARNO_open_sn accepts (the port name when the serial
 * number is shorter than 4 characters; on Linux a port name is the device
 * node path, for example /dev/ttyUSB0). An instrument is a serial port whose
 * USB product or manufacturer text contains "tarno" in any letter case. Every
 * call rescans the system's USB devices and serial ports. In simulation mode
 * the result is always 3: the buffer gets size zeros and, when size is at
 * least 122, the fixed list of three simulated instruments (a null buffer is
 * left alone).
 *  >=0 number of instruments (always 3 in simulation mode);
 *  -1  buffer null or size below 4;  -2  work area not available;
 *  -3  text longer than size (buffer all zeros);
 *  -4  list processing failed (buffer all zeros). */
TARNO_API int32_t TARNO_CALL TARNO_list(char* buffer, int32_t size);

/* ------------------------------------------------------------------------ */
/* Bare TCP client (no command protocol)                                     */
/* ------------------------------------------------------------------------ */

typedef uintptr_t TARNO_SOCKET;
#define TARNO_INVALID_SOCKET (~(TARNO_SOCKET)0)

/* Failure values are negated Winsock error numbers on every platform, so
 * that failure texts read the same everywhere: -10060 time-out, -10054
 * connection reset (also a send after the peer has closed the connection: no
 * signal is raised), -10061 refused, -10057 not connected, -10058 shut down, -10038 not a
 * socket, -10014 null buffer, -10022 negative size, and so on. A system error
 * without a Winsock counterpart gives -(20000 + the system's error number).
 * The SC_* functions keep no state and take no locks: an application sharing
 * a socket between threads serialises its own sends and its own receives. */

/* 0, or a Winsock error code (Linux: always 0). */
TARNO_API int32_t TARNO_CALL SC_Init(void);
/* 0, or -1 (Linux: always 0). */
TARNO_API int32_t TARNO_CALL SC_Release(void);
/* Resolves host and connects (blocking) to the first of its addresses that
 * accepts, trying each in turn. The connected socket, or
 * TARNO_INVALID_SOCKET (also for a null host, and for a port outside
 * 1..65535: nothing is connected). End it with SC_Disconnect. */
TARNO_API TARNO_SOCKET TARNO_CALL SC_Connect(const char* host, int32_t port);
/* Sends all bytes (chunks of at most 1024). 0, also for a length of 0 or
 * less; else a negative failure value. */
TARNO_API int32_t TARNO_CALL SC_Send(TARNO_SOCKET socket, const char* data, int32_t length);
/* One receive of at most size bytes (not terminated). Byte count; -1 when the
 * peer has closed; else a negative failure value. A size of 0 returns 0 at
 * once on an open socket, waiting for nothing and taking nothing. */
TARNO_API int32_t TARNO_CALL SC_Receive(TARNO_SOCKET socket, char* buffer, int32_t size);
/* Shuts the sending direction down and closes the socket. Always 0. */
TARNO_API int32_t TARNO_CALL SC_Disconnect(TARNO_SOCKET socket);

/* ------------------------------------------------------------------------ */
/* Records                                                                   */
/* ------------------------------------------------------------------------ */
/* Plain structures with natural alignment; field order and widths belong to
 * the interface. A char[n] text is zero-terminated only when shorter than n. */

/* One data record (TARNO_FetchData). Size 120. */
typedef struct FetchDataRecord {
    char state[20];    /* reply field 0 */
    int32_t counter;   /* field 1 */
    int64_t timestamp; /* field 2 */
    float values[20];  /* fields 3 to 22 */
    int32_t status;    /* field 23 */
    int32_t auxStatus; /* field 25 (field 24 is ignored) */
} FetchDataRecord;

/* Gas path and temperature controller readings (TARNO_Periphery). Size 64.
 * The reply's field order is State, counter_sweep, timestamp, setpoint_f,
 * P_Pr_CTL, S_Flow_CTL, T_Flow_CTL, T_Laser_TEC, I_laser_TEC, T_Tube_TEC,
 * AH_ADM, T_ADM; AH_ADM is stored out of that order. */
typedef struct PeripheryRecord {
    char State[20];
    int32_t counter_sweep;
    int32_t timestamp;
    float setpoint_f;
    float P_Pr_CTL;
    float S_Flow_CTL;
    float AH_ADM;
    float T_Flow_CTL;
    float T_Laser_TEC;
    float I_laser_TEC;
    float T_Tube_TEC;
    float T_ADM;
} PeripheryRecord;

/* Resonance fit (TARNO_QFIT). Size 12. */
typedef struct QfitRecord {
    float f_center;
    float FWH;
    float Q;
} QfitRecord;

/* Peak tracking result (TARNO_TrackPeak). Size 8. */
typedef struct TrackPeakRecord {
    float dc_setpoint_peak;
    float signal_peak;
} TrackPeakRecord;

/* Instrument identity (TARNO_Info). Size 416. */
typedef struct InfoRecord {
    char serial_number[64];
    char production_string[64];
    char manufacture_string[64];
    char firmware_revision[64];
    char hardware_revision[64];
    char calibration_date[64];
    char connection_status[16];
    char warm_up_status[16];
} InfoRecord;

/* Parameter records: the library only reads them, and writes their fields into
 * the command text in field order, separated by commas. The instrument
 * defines what each number means; pN is the N-th number of the command. Each
 * field is 4 bytes, with no padding. Formats, with a full stop whatever the
 * locale:
 *   "%.3f"  float widened to double, rounded to three decimals as printf
 *           rounds (0.0005f gives 0.001, -0.0004f gives -0.000);
 *   "%f"    float widened to double, six decimals (20 gives 20.000000);
 *   "%d"    signed decimal (-11). */

/* "MEASure:QTFScan %.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%d". Size 36. */
typedef struct QtfScanParams {
    float p1, p2, p3, p4, p5, p6, p7, p8; /* offsets 0 to 28, "%.3f" */
    int32_t p9;                           /* offset 32, "%d" */
} QtfScanParams;

/* "MEASure:ONPEak %d,%.3f,%.3f,%d,%.3f,%d,%d,%d,%d,%.3f". Size 40. */
typedef struct OnPeakParams {
    int32_t p1;             /* offset 0, "%d" */
    float p2, p3;           /* offsets 4, 8, "%.3f" */
    int32_t p4;             /* offset 12, "%d" */
    float p5;               /* offset 16, "%.3f" */
    int32_t p6, p7, p8, p9; /* offsets 20 to 32, "%d" */
    float p10;              /* offset 36, "%.3f" */
} OnPeakParams;

/* "MEASure:PEAKsweep %.3f,%.3f,%d,%d,%d,%.3f,%.3f,%.3f,%.3f,%d". Size 40. */
typedef struct PeakSweepParams {
    float p1, p2;         /* offsets 0, 4, "%.3f" */
    int32_t p3, p4, p5;   /* offsets 8 to 16, "%d" */
    float p6, p7, p8, p9; /* offsets 20 to 32, "%.3f" */
    int32_t p10;          /* offset 36, "%d" */
} PeakSweepParams;

/* "MEASure:SWEEPlaser %f,%f,%d,%f,%d,%f,%d,%f,%f,%f,%d". Size 44. */
typedef struct SweepLaserParams {
    float p1, p2;      /* offsets 0, 4, "%f" */
    int32_t p3;        /* offset 8, "%d" */
    float p4;          /* offset 12, "%f" */
    int32_t p5;        /* offset 16, "%d" */
    float p6;          /* offset 20, "%f" */
    int32_t p7;        /* offset 24, "%d" */
    float p8, p9, p10; /* offsets 28 to 36, "%f" */
    int32_t p11;       /* offset 40, "%d" */
} SweepLaserParams;

/* ------------------------------------------------------------------------ */
/* Instrument functions                                                      */
/* ------------------------------------------------------------------------ */
/* Each returns a TARNO_Result. A null handle, or a null pointer where the
 * function needs storage, a parameter record or a text, gives RESULT_FAILED at
 * once with nothing sent and no failure text. A text argument (the network
 * Set functions, the key of TARNO_GetConfig) that contains CR or LF would put
 * a second command line on the wire: it is refused with RESULT_FAILED before
 * anything is sent, with one failure text, the command word and " refused:
 * the text contains a line break (CR or LF)", for example "SYSTem:NEWIp
 * refused: the text contains a line break (CR or LF)".
 * On RESULT_FAILED after queuing and on RESULT_NOT_QUEUED nothing is written
 * to the caller's storage; on RESULT_REJECTED a record may be partly written:
 * the fields before the one that failed hold new values, the failing one and
 * those after it their old ones, except that a text field of PeripheryRecord
 * or InfoRecord whose value is missing or too long is left all zero. A reply
 * with too few fields, or a FetchDataRecord state longer than 20 characters,
 * writes nothing.
 * Out of memory, an instrument function returns RESULT_FAILED with an empty
 * failure text: TARNO_GetLastFailure gives it, and it is queued for
 * TARNO_GetError when memory ran out once the command was queued (as for a
 * reply time-out). Memory running out while a reply is read ends the
 * handle's conversation as when the connection is gone, with the failure
 * value -10055 (Winsock's "no buffer space"): close the handle and open it
 * again. */

/* "MEASure:IDLE", reply "OK". */
TARNO_API int32_t TARNO_CALL TARNO_Idle(TARNO_HANDLE handle);
/* "MEASure:ISDAta?", reply an integer. Prefix "IsData". */
TARNO_API int32_t TARNO_CALL TARNO_IsData(TARNO_HANDLE handle, int32_t* isData);
/* "MEASure:FETChdata?", reply 26 key=value fields. Prefix "FetchData". */
TARNO_API int32_t TARNO_CALL TARNO_FetchData(TARNO_HANDLE handle, FetchDataRecord* record);
/* "MEASure:TCP:OPEN", reply "OK". */
TARNO_API int32_t TARNO_CALL TARNO_TCP_Open(TARNO_HANDLE handle);
/* "MEASure:TCP:CLOSE", reply "OK". */
TARNO_API int32_t TARNO_CALL TARNO_TCP_Close(TARNO_HANDLE handle);
/* "MEASure:PERIphery?", reply 12 key=value fields. Prefix "Periphery". */
TARNO_API int32_t TARNO_CALL TARNO_Periphery(TARNO_HANDLE handle, PeripheryRecord* record);
/* Starts the resonator scan: "MEASure:QTFScan" and the fields of params
 * (QtfScanParams), reply "OK". */
TARNO_API int32_t TARNO_CALL TARNO_QTFScan(TARNO_HANDLE handle, const QtfScanParams* params);
/* "MEASure:COMPlete?": 1 when the running scan or sweep has completed, 0
 * while it runs. Prefix "Complete". */
TARNO_API int32_t TARNO_CALL TARNO_IsCompleted(TARNO_HANDLE handle, int32_t* completed);
/* "MEASURE:QFIT?", reply 3 key=value fields. Prefix "QFit". */
TARNO_API int32_t TARNO_CALL TARNO_QFIT(TARNO_HANDLE handle, QfitRecord* record);
/* Starts measuring on the peak: "MEASure:ONPEak" and the fields of params
 * (OnPeakParams), reply "OK". */
TARNO_API int32_t TARNO_CALL TARNO_OnPeak(TARNO_HANDLE handle, const OnPeakParams* params);
/* "MEASure:SWITchpeak N", reply "OK". */
TARNO_API int32_t TARNO_CALL TARNO_SwitchPeak(TARNO_HANDLE handle, int32_t peak);
/* "SYSTem:AUTOrange N", reply "OK". */
TARNO_API int32_t TARNO_CALL TARNO_AutoRange(TARNO_HANDLE handle, int32_t autoRange);
/* Starts a laser sweep: "MEASure:SWEEPlaser" and the fields of params
 * (SweepLaserParams), reply "OK". Prefix "SweepLaser". */
TARNO_API int32_t TARNO_CALL TARNO_SweepLaser(TARNO_HANDLE handle, const SweepLaserParams* params);
/* "SENSor:SETPressure %.3f", reply "OK". */
TARNO_API int32_t TARNO_CALL TARNO_SetPressure(TARNO_HANDLE handle, float pressure);
/* "SENSor:SETFlow %f", reply "OK". */
TARNO_API int32_t TARNO_CALL TARNO_SetFlow(TARNO_HANDLE handle, float flow);
/* TEC readings: "MEASure:TECLaser?", "MEASure:TECAdm?", "MEASure:TECTube?",
 * reply 2 key=value fields: field 0 into first, field 1 into second. Prefix
 * "TEC". */
TARNO_API int32_t TARNO_CALL TARNO_TEC_Laser(TARNO_HANDLE handle, float* first, float* second);
TARNO_API int32_t TARNO_CALL TARNO_TEC_Adm(TARNO_HANDLE handle, float* first, float* second);
TARNO_API int32_t TARNO_CALL TARNO_TEC_Tube(TARNO_HANDLE handle, float* first, float* second);
/* Network settings, passed through unchanged: "SYSTem:IP?", "SYSTem:NEWIp
 * TEXT", "SYSTem:GW?", "SYSTem:NEWGw TEXT", "SYSTem:DNS?", "SYSTem:NEWDns
 * TEXT", "SYSTem:DHCP?" (an integer, prefix "Complete"), "SYSTem:NEWDhcp N".
 * The Get functions copy the reply and a zero into buffer
 * (TARNO_TEXT_CAPACITY bytes); prefix: the command text. */
TARNO_API int32_t TARNO_CALL TARNO_GetIPAddress(TARNO_HANDLE handle, char* buffer);
TARNO_API int32_t TARNO_CALL TARNO_SetIPAddress(TARNO_HANDLE handle, const char* address);
TARNO_API int32_t TARNO_CALL TARNO_GetIPGateway(TARNO_HANDLE handle, char* buffer);
TARNO_API int32_t TARNO_CALL TARNO_SetIPGateway(TARNO_HANDLE handle, const char* gateway);
TARNO_API int32_t TARNO_CALL TARNO_GetIPDNS(TARNO_HANDLE handle, char* buffer);
TARNO_API int32_t TARNO_CALL TARNO_SetIPDNS(TARNO_HANDLE handle, const char* dns);
TARNO_API int32_t TARNO_CALL TARNO_GetDHCPStatus(TARNO_HANDLE handle, int32_t* dhcp);
TARNO_API int32_t TARNO_CALL TARNO_SetDHCPStatus(TARNO_HANDLE handle, int32_t dhcp);
/* "SENSor:PURGe a,b,c", reply "OK". */
TARNO_API int32_t TARNO_CALL TARNO_StartPurge(TARNO_HANDLE handle, int32_t a, int32_t b, int32_t c);
/* "SENSor:DONTpurge", reply "OK". */
TARNO_API int32_t TARNO_CALL TARNO_StopPurge(TARNO_HANDLE handle);
/* "SYSTEM:Open 2", reply "OK". An instrument command: it opens no handle
 * (TARNO_open_sn and TARNO_open_socket do). */
TARNO_API int32_t TARNO_CALL TARNO_Open(TARNO_HANDLE handle);
/* "SYSTem:TOKEn N", reply "OK". */
TARNO_API int32_t TARNO_CALL TARNO_Token(TARNO_HANDLE handle, int32_t token);
/* "SYSTEM:Close", reply "OK". An instrument command: it closes no handle
 * (TARNO_close_handle does). */
TARNO_API int32_t TARNO_CALL TARNO_Close(TARNO_HANDLE handle);
/* "SYSTEM:Info?", reply 8 key=value fields. Prefix "Info". */
TARNO_API int32_t TARNO_CALL TARNO_Info(TARNO_HANDLE handle, InfoRecord* record);
/* "SYSTem:STATus?": the reply's bytes, without a terminating zero, at the
 * start of buffer (TARNO_TEXT_CAPACITY bytes); the bytes after them keep what
 * they held, so clear the buffer first for a terminated text. Accepts any
 * reply, "ERROR" included, except one longer than TARNO_TEXT_CAPACITY bytes:
 * that is refused with "Status command execute failed. Received message is: "
 * and the reply, and nothing is written. */
TARNO_API int32_t TARNO_CALL TARNO_Status(TARNO_HANDLE handle, char* buffer);
/* "SENSor:STARtlaser %.3f" and "SENSor:STOPlaser", reply "OK". */
TARNO_API int32_t TARNO_CALL TARNO_StartLaser(TARNO_HANDLE handle, float value);
TARNO_API int32_t TARNO_CALL TARNO_StopLaser(TARNO_HANDLE handle);
/* "SENSor:PUMPspeed N" (unsigned), reply "OK". */
TARNO_API int32_t TARNO_CALL TARNO_SetPumpSpeed(TARNO_HANDLE handle, uint32_t speed);
/* "SENSor:HEATenable N", reply "OK". */
TARNO_API int32_t TARNO_CALL TARNO_HeatEnable(TARNO_HANDLE handle, int32_t enable);
/* "SYSTem:WARMup?": whole seconds of warm-up left, -1 once over. Prefix
 * "Warmup". */
TARNO_API int32_t TARNO_CALL TARNO_WarmUp(TARNO_HANDLE handle, int32_t* remaining);
/* "SYSTem:CONFig? KEY": the bare value and a zero into buffer
 * (TARNO_TEXT_CAPACITY bytes). An empty key sends the text ending in the
 * blank. Prefix "GetConfig". */
TARNO_API int32_t TARNO_CALL TARNO_GetConfig(TARNO_HANDLE handle, const char* key, char* buffer);
/* Starts a peak sweep: "MEASure:PEAKsweep" and the fields of params
 * (PeakSweepParams), reply "OK". */
TARNO_API int32_t TARNO_CALL TARNO_PeakSweep(TARNO_HANDLE handle, const PeakSweepParams* params);
/* "MEASure:TRACkpeak? N" (N in decimal, in full even outside -999999 to
 * 9999999), reply 2 key=value fields. Prefix "TrackPeak". */
TARNO_API int32_t TARNO_CALL TARNO_TrackPeak(TARNO_HANDLE handle, int32_t value, TrackPeakRecord* record);
/* "MEASure:STOP", reply "OK". */
TARNO_API int32_t TARNO_CALL TARNO_Stop(TARNO_HANDLE handle);
/* "SENSor:SKIPwarmup", reply "OK". */
TARNO_API int32_t TARNO_CALL TARNO_SkipWarmup(TARNO_HANDLE handle);

/* ------------------------------------------------------------------------ */
/* Extensions                                                                */
/* ------------------------------------------------------------------------ */
/* The functions above are the instrument's interface; these three are this
 * library's own additions, with the same conventions as the rest. */

/* Copies, with a terminating zero, the failure text of the calling thread's
 * most recent instrument call, when that call failed: the same text that it
 * queued for TARNO_GetError (which it leaves in the queue), or an empty text
 * when the call queued none (a null or unknown handle, a null pointer,
 * RESULT_NOT_QUEUED). Only instrument functions count as calls here, not the
 * open, close, list, GetError, SC_* or these extension functions.
 *   0  text copied;
 *  -1  the thread's most recent instrument call succeeded, or it has made
 *      none (buffer untouched);
 *  -2  buffer null or size smaller than the text's length plus one: the text
 *      stays for a retry. */
TARNO_API int32_t TARNO_CALL TARNO_GetLastFailure(char* buffer, int32_t size);

/* How long each call on this handle may take, in milliseconds, from the
 * moment it is made to its reply (default 20000); 1 to 3600000. TCP, serial
 * and simulated handles alike; calls already made keep theirs. A call whose
 * reply has not come in time fails with RESULT_FAILED and an empty failure
 * text (or the text of a transport-error line that came meanwhile).
 * 0 set; -1 null, closed or unknown handle, or a value out of range. */
TARNO_API int32_t TARNO_CALL TARNO_SetReplyTimeout(TARNO_HANDLE handle, int32_t timeoutMs);

/* Ends the call in progress on the handle and the calls queued on it: each
 * returns RESULT_FAILED with the failure text "Command cancelled", within
 * about 100 ms (a serial write that the line does not take: within its 5 s
 * write time-out). The handle stays open and usable; calls made after this one
 * go on as usual, and the late reply of a cancelled command is one that a
 * later call does not take as its own unless it has that call's form (see
 * "Which reply belongs to which call" above). Safe to
 * call from any thread, while the call runs on another (a console's or
 * window's thread; not from a POSIX signal handler, which may not take
 * locks).
 * 0 done (also when nothing was in progress); -1 null, closed or unknown
 * handle. */
TARNO_API int32_t TARNO_CALL TARNO_Cancel(TARNO_HANDLE handle);

#ifdef __cplusplus
}
#endif

#endif /* TARNO_H */
