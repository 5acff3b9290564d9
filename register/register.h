// register.h - least-squares similarity between two point arrays paired by index, and its
// application. Neither routine touches global state.
#ifndef POLYREG_REGISTER_REGISTER_H
#define POLYREG_REGISTER_REGISTER_H

#include <cstdint>

#include "detect/detect.h"

// Status of both routines.
enum : int32_t { REGISTER_OK = 0, REGISTER_BAD_ARGUMENT = -1 };

// Estimates the similarity that carries the count source points src onto the destination points
// dst (paired by index) in the least-squares sense, taken relative to *origin, into *out.
// Returns REGISTER_OK, or REGISTER_BAD_ARGUMENT (count < 2 or a null pointer; nothing written).
// When the correlation sums vanish (the destination points all coincide, or every source point
// lies on the origin) there is no rotation to measure: dAngle is 0 and the translation still
// carries the source mean onto the destination mean.
int32_t CalcMatchParam(int32_t count, const PointXY *dst, const PointXY *src, const PointXY *origin,
                       MatchParam *out);

// Carries count points by the transform (*param, *origin) into out, which may be the input array;
// origin must not lie inside out. Returns REGISTER_OK, or REGISTER_BAD_ARGUMENT (count < 2 or a
// null pointer; nothing written).
int32_t ApplyMatchParam(int32_t count, const PointXY *points, const PointXY *origin, const MatchParam *param,
                        PointXY *out);

#endif  // POLYREG_REGISTER_REGISTER_H
