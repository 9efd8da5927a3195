/*
 * Defines two recursive mutexes; their owning thread may lock them again.
 */
#include "imaging/EngineLocks.h"

std::recursive_mutex g_csPrintBlocks;
std::recursive_mutex g_csDiffusionTables;
