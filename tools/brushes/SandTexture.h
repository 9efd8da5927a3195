#pragma once
// The air brush's sand texture: a repeating 160 x 160 picture of random dot
// clusters (pixels 1) on white (pixels 0). Dots grow from their centre along
// the sand disc's order; sizes between the minimum and the maximum, large
// ones rare (a size A is accepted with chance 1/A^2). The program's generator
// is seeded from the settings, so equal settings give equal textures.
#include <memory>

class CTiledImage;

constexpr int SAND_TEXTURE_SIZE = 160;

// minimum a, maximum m (1..20, a <= m), density d: d/30 of the pixels set;
// a density of 30 or more sets them all.
std::unique_ptr<CTiledImage> BuildSandTexture(int a, int m, int d);
