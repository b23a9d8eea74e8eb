#pragma once

// What the device table holds for an open port.

namespace tarno {

// The open port an entry holds. The table only ever closes it, when a rescan
// erases the entry of a device that has gone; the serial layer does the rest.
class OpenPort {
public:
    virtual ~OpenPort() = default;
    // Wakes calls in progress, waits for them and releases the port. Later
    // calls fail. Idempotent.
    virtual void close() = 0;
};

}  // namespace tarno
