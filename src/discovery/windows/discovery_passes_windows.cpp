// The Ports-class and HID passes of discovery on SetupAPI and the HID
// functions. SetupDiGetDevicePropertyW is looked up at run time: systems
// before Vista lack it, and then no port gives way to its parent.

#include <windows.h>
// clang-format off
#include <setupapi.h>
#include <devpropdef.h>
extern "C" {
#include <hidsdi.h>
}
// clang-format on

#include <string>
#include <vector>

#include "discovery/descriptor_text.h"
#include "discovery/discovery_passes.h"
#include "discovery/setup_ports.h"
#include "discovery/text_rules.h"
#include "discovery/windows/windows_text.h"

namespace tarno {
namespace {

// GUID_DEVCLASS_PORTS, GUID_DEVCLASS_KEYBOARD and DEVPKEY_Device_Parent.
const GUID kPortsClass = {0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
const GUID kKeyboardClass = {0x4d36e96b, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
const DEVPROPKEY kDeviceParent = {
    {0x4340a6c5, 0x93fa, 0x4706, {0x97, 0x2c, 0x7b, 0x64, 0x80, 0x08, 0xa5, 0xa7}}, 8};

constexpr DWORD kInstanceIdUnits = 260;
// A size in bytes, so the buffer in parentOf holds 130 UTF-16 units.
constexpr DWORD kParentBytes = 260;
// An odd byte count: 259 / 2 gives 129 whole units, and the buffer has one more, 130 units or 260
// bytes, so the call can't write past its end.
constexpr DWORD kFriendlyNameBytes = 259;
constexpr DWORD kHidIndexes = 64;
// Also in bytes: 127 whole units are converted, from a buffer of 128.
constexpr ULONG kHidStringBuffer = 255;

using GetDeviceProperty = BOOL(WINAPI*)(HDEVINFO, PSP_DEVINFO_DATA, const DEVPROPKEY*, DEVPROPTYPE*, PBYTE,
                                        DWORD, PDWORD, DWORD);

// A null result is an ordinary outcome, which parentOf turns into an absent parent.
GetDeviceProperty devicePropertyFunction() {
    HMODULE setupApi = ::LoadLibraryW(L"setupapi.dll");
    if (setupApi == nullptr) return nullptr;
    return reinterpret_cast<GetDeviceProperty>(
        reinterpret_cast<void*>(::GetProcAddress(setupApi, "SetupDiGetDevicePropertyW")));
}

// Absent when the function is missing, the device has no parent property or the value doesn't fit
// the buffer. In each case the port keeps its own instance ID.
std::optional<std::string> parentOf(GetDeviceProperty getProperty, HDEVINFO devices,
                                    SP_DEVINFO_DATA& device) {
    if (getProperty == nullptr) return std::nullopt;
    wchar_t parent[kParentBytes / sizeof(wchar_t)] = {};
    DEVPROPTYPE type = 0;
    if (!getProperty(devices, &device, &kDeviceParent, &type, reinterpret_cast<PBYTE>(parent), kParentBytes,
                     nullptr, 0))
        return std::nullopt;
    return ansiText(parent, kParentBytes / sizeof(wchar_t));
}

std::optional<std::string> friendlyNameOf(HDEVINFO devices, SP_DEVINFO_DATA& device) {
    wchar_t name[kFriendlyNameBytes / sizeof(wchar_t) + 1] = {};
    // The size passed is the byte limit, not the size of the array. Failure means no friendly
    // name, and ports_from_setup then leaves the device out.
    if (!::SetupDiGetDeviceRegistryPropertyW(devices, &device, SPDRP_FRIENDLYNAME, nullptr,
                                             reinterpret_cast<PBYTE>(name), kFriendlyNameBytes, nullptr))
        return std::nullopt;
    return ansiText(name, kFriendlyNameBytes / sizeof(wchar_t));
}

// A HID string in the list's form, or empty when the device gives none.
using HidStringReader = BOOLEAN(NTAPI*)(HANDLE, PVOID, ULONG);
// The reader is passed in because the manufacturer, product and serial functions share one
// signature. The buffer starts zeroed and conversion is limited to its whole units, so the text
// stays bounded even if the device sends no terminator.
std::string hidString(HANDLE device, HidStringReader read) {
    wchar_t text[kHidStringBuffer / sizeof(wchar_t) + 1] = {};
    if (!read(device, text, kHidStringBuffer)) return {};
    // Measured in bytes of the ANSI code page, not as UTF-8.
    std::string narrow = ansiText(text, kHidStringBuffer / sizeof(wchar_t)).substr(0, kHidStringBytes);
    for (char& c : narrow) {
        if (c == ',' || c == '&') c = ' ';
    }
    return narrow;
}

// The 4 characters after marker in the lower-cased path, or empty.
std::string idAfter(const std::string& lowerPath, const char* marker) {
    // Skipping 4 characters relies on markers of exactly that length, "vid_" and "pid_". For a
    // path containing vid_046d the result is 046d; a path that ends early gives fewer characters.
    const size_t at = lowerPath.find(marker);
    return at == std::string::npos ? std::string() : lowerPath.substr(at + 4, 4);
}

}  // namespace

std::vector<found_port> enumerate_serial_ports() {
    // Limited to devices now present, so ports remembered from unplugged hardware don't appear.
    HDEVINFO devices = ::SetupDiGetClassDevsW(&kPortsClass, nullptr, nullptr, DIGCF_PRESENT);
    if (devices == INVALID_HANDLE_VALUE) return {};
    const GetDeviceProperty getProperty = devicePropertyFunction();
    std::vector<setup_port> found;
    for (DWORD index = 0;; ++index) {
        SP_DEVINFO_DATA device{};
        // SetupAPI checks this size to recognise the structure and fails the call when it isn't
        // set.
        device.cbSize = sizeof device;
        if (!::SetupDiEnumDeviceInfo(devices, index, &device)) break;
        wchar_t id[kInstanceIdUnits] = {};
        // A device whose ID can't be read is passed over, and the loop goes on to the next index.
        if (!::SetupDiGetDeviceInstanceIdW(devices, &device, id, kInstanceIdUnits, nullptr)) continue;
        setup_port port;
        port.instance_id = ansiText(id, kInstanceIdUnits);
        // The parent is looked up while the device list is still open, since the query needs both
        // the list and this element.
        if (needs_parent(port.instance_id)) port.parent_id = parentOf(getProperty, devices, device);
        port.friendly_name = friendlyNameOf(devices, device);
        found.push_back(std::move(port));
    }
    ::SetupDiDestroyDeviceInfoList(devices);
    // By now the texts are copies in found, so the choice of IDs and names no longer needs the
    // device list.
    return ports_from_setup(found);
}

void hid_pass(std::vector<device_entry>& scanList) {
    GUID hidClass;
    ::HidD_GetHidGuid(&hidClass);
    HDEVINFO devices =
        ::SetupDiGetClassDevsW(&hidClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (devices == INVALID_HANDLE_VALUE) return;
    // A failed index doesn't end the loop: all 64 are tried, and interfaces past that bound are
    // not listed.
    for (DWORD index = 0; index < kHidIndexes; ++index) {
        SP_DEVICE_INTERFACE_DATA item{};
        item.cbSize = sizeof item;
        if (!::SetupDiEnumDeviceInterfaces(devices, nullptr, &hidClass, index, &item)) continue;
        // This first call is expected to fail; it is made to learn the size of the variable-length
        // detail record. If it gives no size, needed stays 0 and the interface is skipped.
        DWORD needed = 0;
        ::SetupDiGetDeviceInterfaceDetailW(devices, &item, nullptr, 0, &needed, nullptr);
        if (needed < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) continue;
        std::vector<unsigned char> block(needed, 0);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(block.data());
        // The size of the fixed structure, not of the allocated block, is what the function
        // expects here.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        SP_DEVINFO_DATA device{};
        device.cbSize = sizeof device;
        if (!::SetupDiGetDeviceInterfaceDetailW(devices, &item, detail, needed, nullptr, &device)) continue;
        // The detail call above also filled in device, so keyboards are recognised by their setup
        // class and passed over before they are opened.
        if (IsEqualGUID(device.ClassGuid, kKeyboardClass)) continue;
        // Sharing both ways lets the open succeed beside other programs that share the device too.
        // A device that refuses read and write access is left out of the list.
        HANDLE hid = ::CreateFileW(detail->DevicePath, GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (hid == INVALID_HANDLE_VALUE) continue;
        // The characters that fit between the start of DevicePath and the end of the record, as a
        // limit for the conversion.
        const size_t units =
            (needed - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath)) / sizeof(WCHAR);
        const std::string path = ansiText(detail->DevicePath, units);
        device_entry entry;
        entry.kind = DEVICE_HID;
        setField(entry.port_name, path);
        const std::string lower = asciiLower(path);
        // The markers are sought in a lower-cased copy, so the IDs come out in lower case while
        // port_name keeps the path as the system gave it. Without both markers the entry is still
        // listed, but no IDs are set.
        if (contains(lower, "pid") && contains(lower, "vid")) {
            setField(entry.vid, idAfter(lower, "vid_"));
            setField(entry.pid, idAfter(lower, "pid_"));
        }
        // The three texts are requested through the open handle, so it may be closed only after
        // them. A text the device doesn't give is stored empty.
        setField(entry.manufacturer, hidString(hid, ::HidD_GetManufacturerString));
        setField(entry.product, hidString(hid, ::HidD_GetProductString));
        setField(entry.serial, hidString(hid, ::HidD_GetSerialNumberString));
        scanList.push_back(std::move(entry));
        ::CloseHandle(hid);
    }
    ::SetupDiDestroyDeviceInfoList(devices);
}

}  // namespace tarno
