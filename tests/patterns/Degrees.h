#pragma once

// Radians in a degree: the designs keep their angles in radians.
inline constexpr double kDeg = 0.017453292519943295;
