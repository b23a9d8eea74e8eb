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
        : pty(std::move(responder)) {
        SysfsFixture::UsbDevice device;
        device.product = product;
        device.manufacturer = "Mervalin";
        device.serial = serial;
        sys.addUsbDevice(usbName, device);
        portName = sys.addUsbTty(usbName, ttyName, pty.slavePath());
    }

    PtyInstrument pty;
    std::string portName;
};

}  // namespace tarno::test
