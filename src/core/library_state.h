#pragma once

namespace tarno {

// Set by TARNO_Init with a non-zero argument, never cleared: handles opened
// afterwards talk to simulated instruments.
bool simulationMode();
void enableSimulationMode();

}  // namespace tarno
