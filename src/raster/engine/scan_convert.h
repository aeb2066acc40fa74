// The edge-list scan converters of the fills that the anti-aliased edge engine does not draw.
// A context builds one on its stack for one fill, hands it a polygon or a path in device
// coordinates with the sink's clip, and sweeps its rows: each row the active edges are stepped
// and kept in order of x, the edges that begin on the row join them, and the context reads the
// row's spans from the active list by its own rule.
//
// The inner converter keeps straight edges and rising cubic pieces stepped by forward
// differences, and samples each edge at the ceiling of its x; the border converter keeps
// straight edges only (curves flattened), offset by (0.5, 0.01), sampled at the floor.
//
// Edge arrays come from the thread's edge buffer while it is free, else from the heap.
// A non-finite coordinate refuses the whole figure.
#pragma once

#include <cstdint>

#include "raster/buffers.h"
#include "raster/geometry/cubic_geometry.h"
#include "rip/path.h"
#include "rip/types.h"

namespace rip {

struct CURVE_EDGE {
  CURVE_EDGE* next;
  double x;                // the sample x of the current row; the lower end's x before the edge starts
  double y0;               // the lower end's y
  double x1, y1;           // the upper end
  std::int32_t line;       // 1 straight, 0 a cubic piece
  std::int32_t direction;  // +1 when the source segment rises, else -1
  double dxdy;             // straight edges
  double line_x;           // straight edges: the exact x at the current row
  AxisStepper xs, ys;      // cubic pieces
  CubicParameter param;
};

struct LINE_EDGE {
  LINE_EDGE* next;
  std::int32_t direction;
  double x;  // the lower end's x, then the x at the current row
  double y0, y1;
  double dxdy;
};

// The edges of each kind that the thread's edge buffer holds, counted by the records' size.
inline constexpr std::int64_t kBufferedCurveEdges =
    kRasterEdgeCapacity * kRasterEdgeBytes / sizeof(CURVE_EDGE);
inline constexpr std::int64_t kBufferedLineEdges = kRasterEdgeCapacity * kRasterEdgeBytes / sizeof(LINE_EDGE);

class WScanConvertBase {
 public:
  virtual ~WScanConvertBase() = default;
  WScanConvertBase() = default;
  WScanConvertBase(const WScanConvertBase&) = delete;
  WScanConvertBase& operator=(const WScanConvertBase&) = delete;

  // Fill the edge array and sort it; false for null arrays, a count below 1, a non-finite
  // coordinate or exhausted memory. `clip` is the sink's clip rectangle as
  // {left, top + 1, right + 1, bottom}: top and right exclusive. A path closes each figure
  // back to its first point; a Bézier node without its two successors ends it.
  bool AddPolygon(const DPOINT* points, int count, const DRECT& clip);
  bool AddPath(const DPOINT* points, const NODETYPE* types, int count, const DRECT& clip);

  std::int32_t row = 1;       // the row the sweep is at
  std::int32_t last_row = 0;  // the last row to visit
  DRECT clip{};
  std::int32_t clip_left = 0, clip_top = 0, clip_right = 0, clip_bottom = 0;  // truncated
  bool ready = false;

 protected:
  virtual bool AllocateEdges(std::int64_t n) = 0;
  virtual void AddLine(DPOINT p0, DPOINT p1) = 0;
  virtual void AddCurve(const DPOINT points[4]) = 0;
  virtual void SortEdges() = 0;

  // For AddLine and AddCurve: false (and the figure refused) when a value is not finite.
  bool Finite(std::initializer_list<double> values);
  bool refused_ = false;

 private:
  void SetClip(const DRECT& rect);
};

template <class Edge>
class WScanConvertTemplate : public WScanConvertBase {
 public:
  ~WScanConvertTemplate() override { ReleaseEdges(); }

  virtual void StartEdge(Edge& edge) = 0;
  virtual void StepEdge(Edge& edge) = 0;
  // Steps the active edges that go on past this row, drops the others, and restores the order
  // of x by insertion (the order changes little from row to row).
  void UpdateActiveEdges();
  // Links the edge after every active edge whose x is not greater.
  void InsertActiveEdge(Edge* edge);

  // The sweep from row to last_row: spans(first active edge) reads each row.
  template <class Spans>
  void Sweep(Spans&& spans) {
    for (; row <= last_row; ++row) {
      UpdateActiveEdges();
      while (pending && row >= pending->y0) {
        Edge* edge = pending;
        pending = edge->next;
        if (row < edge->y1) {
          StartEdge(*edge);
          InsertActiveEdge(edge);
        }
      }
      spans(static_cast<const Edge*>(active));
    }
  }

  std::int64_t Capacity() const { return capacity_; }
  std::int64_t Count() const { return count_; }
  // Whether the array is the thread's buffer.
  bool Buffered() const { return buffered_; }

  Edge* active = nullptr;
  Edge* pending = nullptr;

 protected:
  bool AllocateEdges(std::int64_t n) override;
  void SortEdges() override;
  // A new zeroed record at the end of the array, which grows by 1000 when full; throws
  // std::bad_alloc when it cannot.
  Edge& AppendEdge();

 private:
  void ReleaseEdges();

  Edge* edges_ = nullptr;
  std::int64_t capacity_ = 0;
  std::int64_t count_ = 0;
  bool buffered_ = false;
};

// Straight edges and rising cubic pieces, sampled at the ceiling of x on every row.
class WScanConvertInner : public WScanConvertTemplate<CURVE_EDGE> {
 public:
  void StartEdge(CURVE_EDGE& edge) override;
  void StepEdge(CURVE_EDGE& edge) override;

 protected:
  void AddLine(DPOINT p0, DPOINT p1) override;
  void AddCurve(const DPOINT points[4]) override;

 private:
  void AppendLine(DPOINT p0, DPOINT p1);
};

// Straight edges, offset by (0.5, 0.01), curves flattened into at most 128 of them.
class WScanConvertBorder : public WScanConvertTemplate<LINE_EDGE> {
 public:
  void StartEdge(LINE_EDGE& edge) override;
  void StepEdge(LINE_EDGE& edge) override;

 protected:
  void AddLine(DPOINT p0, DPOINT p1) override;
  void AddCurve(const DPOINT points[4]) override;
};

}  // namespace rip
