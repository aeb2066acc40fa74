// Matrices of the affine transforms, in continuous pixel coordinates (pixel (i, j) covers
// [i, i + 1) x [j, j + 1), y upward), and the rotation set-up built on them.
#pragma once

#include <cstdint>

#include "rip/types.h"

namespace rip {

void SetMatrix(MATRIX& out, double m0, double m1, double m2, double m3, double m4, double m5);
void SetTranslationMatrix(MATRIX& out, double tx, double ty);
// Counter-clockwise by `radians` with y upward.
void SetRotationMatrix(MATRIX& out, double radians);
// The map that applies `first` and then `second`; out may be either.
void MultiplyMatrix(MATRIX& out, const MATRIX& first, const MATRIX& second);
// An exact matrix for a multiple of a quarter turn (millionths of a degree, 0 to 360000000);
// false, with the identity, for any other angle.
bool SetQuarterTurnMatrix(MATRIX& out, std::int32_t angle);

// The corners of the rectangle grown by `offset` on every side, mapped through the matrix:
// (left, bottom), (left, top + 1), (right + 1, top + 1), (right + 1, bottom).
void MapRectCorners(DPOINT (&out)[4], const RRECT& rect, const MATRIX& matrix, double offset);

// The device rectangle that covers `in` mapped through the matrix. False for an empty
// rectangle or bounds beyond 32 bits.
bool GetTransformedRRectBounds(RRECT& out, const RRECT& in, const MATRIX& matrix);

// The matrix that turns a w x h image by `angle` (millionths of a degree, counter-clockwise)
// about its centre, and the size of the image that holds the result: w x h when `keep_size`,
// else the turned image's bounds.
void BuildRotationTransform(std::int32_t& out_width, std::int32_t& out_height, MATRIX& out,
                            std::int32_t width, std::int32_t height, std::int32_t angle, bool keep_size);

}  // namespace rip
