// The processors a run may spread its work over.
#pragma once

/*
 * UsableProcessors: how many processors the process may run on.
 *
 * Returns: the count the system gives for this process, at least 1.
 * Notes:   POSIX: the CPUs of the process's affinity mask
 *          (sched_getaffinity), so that a run limited by taskset, a
 *          container or a batch system's allocation counts only its own;
 *          Windows: the bits of the process affinity mask
 *          (GetProcessAffinityMask).  1 when the system cannot say.
 */
[[nodiscard]] int UsableProcessors();
