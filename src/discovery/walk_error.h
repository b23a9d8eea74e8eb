#pragma once

// The one line the USB device walk writes when the system's enumeration of
// devices failed: "error_code = N \n" on standard output, flushed so that it
// reaches an output redirected to a file or pipe before the process goes on.

namespace tarno {

void report_walk_error(int error);

}  // namespace tarno
