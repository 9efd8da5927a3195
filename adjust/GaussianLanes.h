#pragma once
// The builds of the Gaussian lane filter (GaussianFilterLanes) for the
// instruction sets of the machine at hand. They perform the same operations
// in the same order, so every one of them gives the same bytes; the blur
// runs the widest. Listed here so that tests can run each and compare.
#include "adjust/GaussianBlur.h"

#include <cstddef>
#include <vector>

struct GAUSSLANESBUILD
{
  const char* name;
  void (*filter)(BYTE* data, int count, int lanes, std::size_t step, const GAUSSCOEFFS& c, double* work);
};

// The builds this processor runs, the plain one (no vector extension
// beyond the base instruction set) first, then ever wider ones.
std::vector<GAUSSLANESBUILD> GaussianLanesBuilds();
