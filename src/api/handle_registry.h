#pragma once

// The live handles. A handle value is a number issued once per open and never
// again while the library is loaded; every function looks it up before it
// touches the communicator behind it, so that a closed, never-issued or
// garbage value is refused instead of followed. A call holds its own
// reference, so that a close on another thread cannot destroy the
// communicator under it.

#include <memory>

#include "core/communicator.h"
#include "tarno.h"

namespace tarno {

// Issues a handle for the communicator, which the registry then owns; null
// (and the communicator destroyed) when no value is left to issue or
// communicator is null.
TARNO_HANDLE adoptHandle(ICommunicator* communicator);
// Issues a handle for a communicator that someone else owns and outlives the
// handle (tests). Null when no value is left.
TARNO_HANDLE lendHandle(ICommunicator& communicator);
// The communicator behind a live handle; null for any other value.
std::shared_ptr<ICommunicator> findHandle(TARNO_HANDLE handle);
// Takes the handle out of the live ones; its communicator, or null when it
// was not live.
std::shared_ptr<ICommunicator> retireHandle(TARNO_HANDLE handle);

}  // namespace tarno
