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

// The builds this processor runs: first the plain row-by-row filter (each
// row of samples across all lanes, no vector extension beyond the base
// instruction set), the reference the others are held to; then the filter
// in blocks of lanes kept in registers, for the base instruction set and
// then ever wider ones.
std::vector<GAUSSLANESBUILD> GaussianLanesBuilds();
