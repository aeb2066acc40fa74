// The anti-aliased edge engine: a filled path or polygon in device pixels becomes the exact
// covered area of every pixel of a clip rectangle, handed to a pixel sink as runs of one
// coverage value (0..255, area x 255 rounded half to even).
//
// The engine's space has pixel (i, j) as the unit square [i, i + 1) x [j, j + 1), y upward;
// callers that hold points at pixel centres add 0.5 first. Every y of an edge is snapped to
// the 1/64 grid; x keeps full precision. Each engine owns its scratch, so engines of
// different threads never meet.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/sinks/pixel_sink.h"
#include "rip/path.h"
#include "rip/types.h"

namespace rip {

class WAAEdgeEngine {
 public:
  // The path's figures (node kinds 0 start, 1 line, 3 cubic with its next two points) are
  // each closed back to their start. 1 on success, also when there is nothing to fill (fewer
  // than three points); 0 for null arrays or sink, a count below 1, a node of kind 2, a
  // non-finite point or exhausted memory, with nothing painted that was not flushed before.
  int FillPath(const DPOINT* points, const NODETYPE* types, int count, const RRECT& clip, CRIPBitmap* sink,
               bool nonzero);
  // The closed polygon points[0 .. count - 1]; results as above.
  int FillPolygon(const DPOINT* points, int count, const RRECT& clip, CRIPBitmap* sink, bool nonzero);

  // One straight edge of the outline, in either direction.
  struct Edge {
    double x0, y0, x1, y1;  // y0 < y1, both on the 1/64 grid
    int direction;          // +1 when the outline runs towards larger y
    double dxdy = 0;        // (x1 - x0) / (y1 - y0)
    double key = 0;         // x across the middle of the row being swept
  };

 private:
  // The part of an edge inside one row of the sweep, ya < yb.
  struct Piece {
    double xa, ya, xb, yb;
    int direction;
    double lo, hi;  // x at the bottom and the top of the band being worked
    double dxdy;    // the edge's
  };
  struct Clip {
    double left, bottom, right, top;
  };

  void SetUp(const RRECT& clip);
  bool AddLine(DPOINT a, DPOINT b);
  bool AddCubic(const DPOINT points[4]);
  void AddFlatCubic(const DPOINT points[4], int depth);
  void Sweep(CRIPBitmap& sink, bool nonzero);
  // False when the rows make one piece or no pool serves them; the caller then sweeps them.
  bool SweepInTasks(CRIPBitmap& sink, bool nonzero, const RRECT& rows);
  void SweepRows(const std::vector<Edge>& edges, CRIPBitmap& sink, bool nonzero, std::int64_t first,
                 std::int64_t last);
  void CoverRow(int row, bool nonzero);
  void AddBoundary(double sign, double xa, double ya, double xb, double yb);
  void EmitRow(CRIPBitmap& sink, int row);

  RRECT clip_{};
  Clip box_{};
  std::vector<Edge> edges_;
  std::vector<Piece> pieces_;
  std::vector<Piece> band_;
  std::vector<double> events_;
  std::vector<double> crossings_;     // where two pieces of a band cross
  std::vector<double> area_, cover_;  // per column of the row: own area, step of the running sum
  std::vector<std::uint8_t> marked_;  // per column: its area or step may not be 0; 8 bytes beyond, never set
  int touched_lo_ = INT32_MAX;        // the least and the greatest marked column
  int touched_hi_ = -1;
};

}  // namespace rip
