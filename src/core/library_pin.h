#pragma once

// Keeps the library loaded for the rest of the process: called on opening
// each handle, since a handle's threads (the simulator's, the idle watch's
// reports) run library code until it is closed, and an application may
// unload the library with handles still open. Windows pins the DLL, so that
// FreeLibrary no longer unloads it; on Linux the library is linked nodelete
// (CMakeLists.txt) and dlclose never unmaps it, so there is nothing to do.
// Idempotent and thread-safe; not for DllMain.

namespace tarno {

void keepLibraryLoaded() noexcept;

}  // namespace tarno
