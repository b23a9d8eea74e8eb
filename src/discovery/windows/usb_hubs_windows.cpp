// The USB tree walk on Windows: host controllers from SetupAPI, then the hub
// driver's I/O controls. The record sizes come from the target's headers
// (the node-connection records are packed and differ between x86 and x64).

#include <windows.h>
// clang-format off
#include <setupapi.h>
#include <usbioctl.h>
// clang-format on

#include <map>
#include <vector>

#include "discovery/discovery_passes.h"
#include "discovery/usb_hub_walk.h"
#include "discovery/walk_error.h"
#include "discovery/windows/windows_text.h"

namespace tarno {
namespace {

// GUID_DEVINTERFACE_USB_HOST_CONTROLLER
const GUID kHostControllerInterface = {
    0x3abf6f2d, 0x71c4, 0x462a, {0x8a, 0x92, 0x1e, 0x68, 0x61, 0xe6, 0xaf, 0x27}};
// Connection records end in a pipe list of varying length; this is the room left for it.
constexpr size_t kPipeEntries = 30;
// A descriptor states its length in one byte, so 255 bytes hold the longest possible one.
constexpr DWORD kDescriptorData = 255;

// Opened without the overlapped flag, so the control calls block until they finish. The caller
// owns the handle.
HANDLE openForIoControl(const std::wstring& path) {
    return ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
}

// One block serves as input and output: the caller fills in the request fields, and the answer
// overwrites them. Code that asks again must therefore set those fields anew.
bool ioControl(HANDLE device, DWORD code, void* block, DWORD size, DWORD* returned = nullptr) {
    DWORD bytes = 0;
    const bool done = ::DeviceIoControl(device, code, block, size, block, size, &bytes, nullptr) != 0;
    if (returned != nullptr) *returned = bytes;
    return done;
}

// The first call measures and the second converts. The length is passed explicitly, so no
// terminator is counted, and empty or unconvertible input gives an empty text.
std::wstring wide(const std::string& utf8) {
    const int units =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(units > 0 ? units : 0), L'\0');
    if (units > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &text[0], units);
    return text;
}

// Hub names travel through the walk as UTF-8.
std::string utf8(const wchar_t* text, size_t maxUnits) {
    // Stops at the terminator or at maxUnits, whichever comes first, because the records come from
    // a driver and may lack a terminator.
    size_t units = 0;
    while (units < maxUnits && text[units] != L'\0') ++units;
    if (units == 0) return {};
    const int length = static_cast<int>(units);
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0) ::WideCharToMultiByte(CP_UTF8, 0, text, length, &narrow[0], bytes, nullptr, nullptr);
    return narrow;
}

// Answers the walk's questions with hub driver calls. port_count opens a hub and files its handle
// under the hub's name; the other queries find it there, so port_count has to come first for each
// hub. Handles stay open while the walk is deeper in the tree, because it returns to the parent
// hub's remaining ports afterwards.
class WindowsHubs final : public UsbHubs {
public:
    ~WindowsHubs() override {
        for (const auto& open : open_) ::CloseHandle(open.second);
    }
    WindowsHubs() = default;
    // A copy would hold the same handles and close them a second time.
    WindowsHubs(const WindowsHubs&) = delete;
    WindowsHubs& operator=(const WindowsHubs&) = delete;

    bool port_count(const std::string& hub, int& ports) override {
        HANDLE handle = openForIoControl(L"\\\\.\\" + wide(hub));
        if (handle == INVALID_HANDLE_VALUE) return false;
        // Stored before the query, so the destructor closes the handle even when the query fails
        // and the walk skips this hub.
        open_[hub] = handle;
        USB_NODE_INFORMATION node{};
        if (!ioControl(handle, IOCTL_USB_GET_NODE_INFORMATION, &node, sizeof node)) return false;
        ports = node.u.HubInformation.HubDescriptor.bNumberOfPorts;
        return true;
    }

    bool connection(const std::string& hub, int port, usb_connection& connection) override {
        HANDLE handle = handleOf(hub);
        const size_t size = sizeof(USB_NODE_CONNECTION_INFORMATION_EX) + kPipeEntries * sizeof(USB_PIPE_INFO);
        std::vector<unsigned char> block(size, 0);
        auto* ex = reinterpret_cast<USB_NODE_CONNECTION_INFORMATION_EX*>(block.data());
        ex->ConnectionIndex = static_cast<ULONG>(port);
        // The extended query is tried first, and the older one only when it fails. Both records
        // carry the fields that take needs.
        if (ioControl(handle, IOCTL_USB_GET_NODE_CONNECTION_INFORMATION_EX, block.data(),
                      static_cast<DWORD>(size))) {
            take(ex->DeviceDescriptor, ex->DeviceIsHub != 0, ex->ConnectionStatus, connection);
            return true;
        }
        // A fresh zeroed block, with the port number set again, keeps anything the failed call
        // wrote out of the second request.
        std::vector<unsigned char> older(size, 0);
        auto* info = reinterpret_cast<USB_NODE_CONNECTION_INFORMATION*>(older.data());
        info->ConnectionIndex = static_cast<ULONG>(port);
        if (!ioControl(handle, IOCTL_USB_GET_NODE_CONNECTION_INFORMATION, older.data(),
                       static_cast<DWORD>(size)))
            return false;
        take(info->DeviceDescriptor, info->DeviceIsHub != 0, info->ConnectionStatus, connection);
        return true;
    }

    // Asks twice: the fixed-size probe learns the full length, then a block of that length
    // receives the name.
    bool downstream_hub(const std::string& hub, int port, std::string& name) override {
        HANDLE handle = handleOf(hub);
        USB_NODE_CONNECTION_NAME probe{};
        probe.ConnectionIndex = static_cast<ULONG>(port);
        if (!ioControl(handle, IOCTL_USB_GET_NODE_CONNECTION_NAME, &probe, sizeof probe)) return false;
        // A length no greater than the probe means there is no longer name to fetch, so the hub is
        // reported as unreadable.
        if (probe.ActualLength <= sizeof probe) return false;
        std::vector<unsigned char> block(probe.ActualLength, 0);
        auto* named = reinterpret_cast<USB_NODE_CONNECTION_NAME*>(block.data());
        named->ConnectionIndex = static_cast<ULONG>(port);
        if (!ioControl(handle, IOCTL_USB_GET_NODE_CONNECTION_NAME, block.data(),
                       static_cast<DWORD>(block.size())))
            return false;
        // ActualLength counts the two leading ULONG fields as well. A 20-character name with its
        // terminator takes 8 + 42 = 50 bytes, and (50 - 8) / 2 gives 21 units.
        const size_t units = (block.size() - offsetof(USB_NODE_CONNECTION_NAME, NodeName)) / sizeof(WCHAR);
        name = utf8(named->NodeName, units);
        return true;
    }

    bool string_descriptor(const std::string& hub, int port, uint8_t index, uint16_t language,
                           std::vector<uint8_t>& descriptor) override {
        HANDLE handle = handleOf(hub);
        const DWORD size = sizeof(USB_DESCRIPTOR_REQUEST) + kDescriptorData;
        std::vector<unsigned char> block(size, 0);
        auto* request = reinterpret_cast<USB_DESCRIPTOR_REQUEST*>(block.data());
        request->ConnectionIndex = static_cast<ULONG>(port);
        // The high byte is the descriptor type, 3 for strings, and the low byte is the index:
        // string 2 is requested as 0x0302. Index 0 asks for the language list.
        request->SetupPacket.wValue = static_cast<USHORT>(0x0300 | index);
        request->SetupPacket.wIndex = language;
        request->SetupPacket.wLength = static_cast<USHORT>(kDescriptorData);
        DWORD returned = 0;
        if (!ioControl(handle, IOCTL_USB_GET_DESCRIPTOR_FROM_NODE_CONNECTION, block.data(), size, &returned))
            return false;
        // The length and type bytes must both have arrived before data[0] is read below.
        if (returned < sizeof(USB_DESCRIPTOR_REQUEST) + 2) return false;
        const unsigned char* data = block.data() + sizeof(USB_DESCRIPTOR_REQUEST);
        // The bytes after the request header must match the descriptor's own length exactly. A
        // stated length of 0 or 1 also fails here, as at least 2 bytes came back.
        if (returned != sizeof(USB_DESCRIPTOR_REQUEST) + data[0]) return false;
        descriptor.assign(data, data + data[0]);
        return true;
    }

    std::string narrow(const std::u16string& text) override {
        // wchar_t has 16 bits on Windows, so copying unit by unit keeps surrogate pairs intact.
        const std::wstring units(text.begin(), text.end());
        return ansiText(units.c_str(), units.size());
    }

private:
    // Shared by both forms of the connection query, so they fill the result by the same rules.
    static void take(const USB_DEVICE_DESCRIPTOR& descriptor, bool isHub, USB_CONNECTION_STATUS status,
                     usb_connection& connection) {
        connection.is_hub = isHub;
        // Any other status, such as a failed enumeration, counts as not connected, and the walk
        // adds no entry for that port unless it is a hub.
        connection.connected = status == DeviceConnected;
        connection.vendor = descriptor.idVendor;
        connection.product = descriptor.idProduct;
        connection.manufacturer_index = descriptor.iManufacturer;
        connection.product_index = descriptor.iProduct;
        connection.serial_index = descriptor.iSerialNumber;
    }

    // A hub that was never opened gives the invalid handle, on which the control call fails, so
    // the query returns false like any other failure.
    HANDLE handleOf(const std::string& hub) const {
        const auto found = open_.find(hub);
        return found == open_.end() ? INVALID_HANDLE_VALUE : found->second;
    }

    std::map<std::string, HANDLE> open_;
};

// The root hub of one controller, or empty.
std::string rootHubOf(const std::wstring& controllerPath) {
    // Needed just to ask for the name, so this handle is closed before returning. The root hub
    // itself is opened later by port_count.
    HANDLE controller = openForIoControl(controllerPath);
    if (controller == INVALID_HANDLE_VALUE) return {};
    std::string name;
    USB_ROOT_HUB_NAME probe{};
    if (ioControl(controller, IOCTL_USB_GET_ROOT_HUB_NAME, &probe, sizeof probe) &&
        probe.ActualLength > sizeof probe) {
        std::vector<unsigned char> block(probe.ActualLength, 0);
        auto* root = reinterpret_cast<USB_ROOT_HUB_NAME*>(block.data());
        if (ioControl(controller, IOCTL_USB_GET_ROOT_HUB_NAME, block.data(),
                      static_cast<DWORD>(block.size()))) {
            // Here a single ULONG precedes the name, so the offset differs from that of a
            // downstream hub's record.
            const size_t units = (block.size() - offsetof(USB_ROOT_HUB_NAME, RootHubName)) / sizeof(WCHAR);
            name = utf8(root->RootHubName, units);
        }
    }
    ::CloseHandle(controller);
    return name;
}

}  // namespace

void usb_tree_walk(std::vector<device_entry>& scanList) {
    HDEVINFO controllers = ::SetupDiGetClassDevsW(&kHostControllerInterface, nullptr, nullptr,
                                                  DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (controllers == INVALID_HANDLE_VALUE) return;
    WindowsHubs hubs;
    for (DWORD index = 0;; ++index) {
        SP_DEVICE_INTERFACE_DATA item{};
        item.cbSize = sizeof item;
        if (!::SetupDiEnumDeviceInterfaces(controllers, nullptr, &kHostControllerInterface, index, &item)) {
            const DWORD error = ::GetLastError();
            if (error != ERROR_NO_MORE_ITEMS) report_walk_error(static_cast<int>(error));
            break;
        }
        DWORD needed = 0;
        ::SetupDiGetDeviceInterfaceDetailW(controllers, &item, nullptr, 0, &needed, nullptr);
        if (needed < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) continue;
        std::vector<unsigned char> block(needed, 0);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(block.data());
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        if (!::SetupDiGetDeviceInterfaceDetailW(controllers, &item, detail, needed, nullptr, nullptr))
            continue;
        const size_t units =
            (needed - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath)) / sizeof(WCHAR);
        const std::wstring path(detail->DevicePath, wcsnlen(detail->DevicePath, units));
        const std::string root = rootHubOf(path);
        if (!root.empty()) walk_usb_hubs(hubs, {root}, scanList);
    }
    ::SetupDiDestroyDeviceInfoList(controllers);
}

}  // namespace tarno
