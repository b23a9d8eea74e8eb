#pragma once

// A scripted instrument plugged into a fixture tree: a USB device carrying
// the product word and a serial number, with one tty whose device node is the
// slave side of a pseudo-terminal the instrument answers on.

#include <string>

#include "support/pty_pair.h"
#include "support/sysfs_fixture.h"

namespace tarno::test {

struct AttachedInstrument {
    AttachedInstrument(SysfsFixture& sys, const std::string& usbName, const std::string& serial,
                       const std::string& ttyName = "ttyUSB0",
                       PtyInstrument::Responder responder = PtyInstrument::answerOk,
                       const std::string& product = "TARNO analyser")
        : pty(std::move(responder)), usbName(usbName) {
        device.product = product;
        device.manufacturer = "Mervalin";
        device.serial = serial;
        plugIn(sys, ttyName);
    }

    // Plugs the instrument in (again), its line appearing as ttyName.
    void plugIn(SysfsFixture& sys, const std::string& ttyName) {
        sys.addUsbDevice(usbName, device);
        portName = sys.addUsbTty(usbName, ttyName, pty.slavePath());
    }
    // Takes it away, line and device node; the pseudo-terminal stays.
    void unplug(SysfsFixture& sys) { sys.removeUsbDevice(usbName); }

    PtyInstrument pty;
    std::string usbName;
    SysfsFixture::UsbDevice device;
    std::string portName;
};

}  // namespace tarno::test
