// Nothing to do: the shared library is linked nodelete (CMakeLists.txt), so
// dlclose never unmaps it.

#include "core/library_pin.h"

namespace tarno {

void keepLibraryLoaded() noexcept {}

}  // namespace tarno
