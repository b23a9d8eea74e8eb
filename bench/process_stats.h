#pragma once

// What the benchmark process uses: CPU time, threads, descriptors, memory.

namespace tarno::bench {

// User and system CPU time of the whole process so far, in seconds.
double cpuSeconds();
int threadCount();
int openDescriptors();
// Resident memory now, and its peak since the last resetPeakResident().
long residentKiB();
long peakResidentKiB();
void resetPeakResident();

}  // namespace tarno::bench
