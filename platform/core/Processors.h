#pragma once
// How many threads work shared out to threads may take.

// The processors the program may run on: those of its affinity mask (a
// container's cpuset, taskset), at least 1. Work shared out to threads takes
// no more threads than this: more would only take turns on the same cores.
int GetUsableProcessorCount();
