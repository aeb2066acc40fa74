// The arithmetic that pattern fills share: points and parallelograms in the two spaces of a
// fill (pattern pixels and device pixels), matrices taken apart and put together, and the
// counting of grid cells.
#pragma once

#include <cstdint>

#include "core/int_division.h"
#include "rip/types.h"

namespace rip {

struct Point2 {
  double x, y;
};

inline Point2 operator+(Point2 a, Point2 b) { return {a.x + b.x, a.y + b.y}; }
inline Point2 operator-(Point2 a, Point2 b) { return {a.x - b.x, a.y - b.y}; }
inline Point2 operator*(double k, Point2 a) { return {k * a.x, k * a.y}; }

// A matrix as scales, shear, angle and translation: the x axis is sx (cos angle, sin angle),
// the y axis the turn by angle of (shear sy, sy). sy is negative when the y axis lies
// clockwise of the x axis.
struct MatrixParts {
  double sx, sy, shear, angle, tx, ty;
};

// Refuses a zero axis and axes 89.1 degrees or more from perpendicular.
bool DecomposeAxes(MatrixParts& parts, Point2 origin, Point2 x_axis, Point2 y_axis);
bool DecomposeMatrix(MatrixParts& parts, const MATRIX& matrix);
// Writes the matrix in every case; false when a scale is 0.
bool ComposeMatrix(MATRIX& out, const MatrixParts& parts);

Point2 Transform(const MATRIX& m, Point2 p);
// The linear part alone.
Point2 TransformVector(const MATRIX& m, Point2 v);
MATRIX Translated(const MATRIX& m, double dx, double dy);

// The inverse of `m`, refused for a matrix that is not finite or whose determinant is below
// 1e-12 in size.
bool InvertMatrix(MATRIX& out, const MATRIX& m);

// {floor(min x), ceil(max y), ceil(max x), floor(min y)}, saturated to 32 bits.
RRECT PointsBoundsRect(const Point2* points, int count);
struct Bounds {
  double min_x, max_x, min_y, max_y;
};
Bounds PointsBounds(const Point2* points, int count);

// The parallelogram spanned from corner 0 by corners 1 and 3: its area and its two heights
// (across its sides from corner 0 to corner 3 and to corner 1); all 0 for a zero side.
struct ParallelogramMeasure {
  double area, width_across, height_across;
};
ParallelogramMeasure MeasureParallelogram(const Point2 corners[4]);

// Moves every edge of the convex quadrilateral outward by d; false for parallel neighbours.
bool InflateQuadrilateral(Point2 corners[4], double d);

// The cells of the grid of `cell` that the area touches, by floor division.
struct CellRange {
  std::int64_t first_row, first_column, rows, columns;
};
CellRange GetCellRange(const RRECT& cell, const RRECT& area);

// k s taken apart into a whole part and a fraction in [0, 1).
void SplitStagger(double& whole, double& fraction, double s, std::int64_t k);
// The fraction of k s as modf gives it (negative for a negative product).
double StaggerFraction(double s, std::int64_t k);

// The branching factor of a hierarchy of copies that builds n cells with at most 16 copies a
// level where that can be done.
std::int32_t CellBudget(std::uint64_t n);

double RoundHalfAway(double v);

}  // namespace rip
