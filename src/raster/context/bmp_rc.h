// The anti-aliased rasterizer context. Its solid fills go to the edge engine; its outlines
// are drawn one pixel wide by its own stroker: a pair of pixels across the minor axis at every
// step along the major one, with coverages from the line coverage table, caps at the ends and
// joins where one segment meets the next. Pixels the caps and joins share with neighbouring
// pairs are merged by the larger coverage, never painted twice.
//
// The stroker works in a space shifted by half a pixel (device coordinates + 0.5), where
// floor() of a coordinate is the pixel index. A context deriving from this one may take over
// the seven Add/Clipped operations to paint something else along the same walk.
#pragma once

#include <array>
#include <cstdint>

#include "raster/context/context_base.h"
#include "raster/engine/edge_engine.h"

namespace rip {

// The 256 areas of a disc of diameter one pixel cut by a chord, in 1/256 of a pixel: entries
// 128 + i the segment beyond a chord at i/256 pixel from the centre, 127 - i the rest.
const std::array<std::uint8_t, 256>& LineCoverageTable();

// One end of a segment as the stroker keeps it.
struct SEGMENTEND {
  DPOINT a;  // the endpoint (a short segment: its start)
  DPOINT b;  // a short segment's end
  std::uint8_t kind;
  std::int32_t step_x, step_y;  // the direction rounded to one of the eight neighbour steps
  std::uint32_t direction;      // kDirection... bits
  double extent;                // the length inside the end pixel along the major axis; < 0 unknown
};

inline constexpr std::uint8_t kEndStart = 1;
inline constexpr std::uint8_t kEndEnd = 2;
inline constexpr std::uint8_t kEndShort = kEndStart | kEndEnd;
inline constexpr std::uint32_t kDirectionXMajor = 1;
inline constexpr std::uint32_t kDirectionXPositive = 2;
inline constexpr std::uint32_t kDirectionYPositive = 4;

// Bit 0 of a pair's mask: the near pixel lies in the clip rectangle; bit 1: the far one does.
inline constexpr int kNearInside = 1;
inline constexpr int kFarInside = 2;

class CBmpRC : public CBmpRCBase {
 public:
  CBmpRC(CRasterizerContext* owner, CRIPBitmap* bitmap);

  // Both add 0.5 to every point in place, then fill through the engine by the owner's rule;
  // 1 when the sink has no clip rectangle.
  int PolyFill(DPOINT* points, const NODETYPE* types, int count) override;
  int Polygon(DPOINT* points, int count) override;
  // The pattern fills, through the inner scan converter by the owner's rule; the points are
  // used as they stand.
  int URLPolyFill(const DPOINT* points, const NODETYPE* types, int count) override;
  int URLPolygon(const DPOINT* points, int count) override;

  void LineSegment(const DPOINT& p0, const DPOINT& p1) override;
  int BezierSegment(const DPOINT points[4]) override;
  // Drops whatever the sink still holds and clears the stroke state; 0.
  void BeginDraw() override;
  // Ends the pending figure and paints what is left; the sink's answer.
  int EndDraw() override;
  void EndFigure() override;

  // The records of the walk. The start cap answers how many records are pending.
  virtual int AddStartCap(SEGMENTEND& end);
  virtual void AddEndCap(SEGMENTEND& end);
  virtual void AddShortSegment(SEGMENTEND& end);
  virtual void AddPixelPair(int x0, int y0, std::uint8_t c0, int x1, int y1, std::uint8_t c1, int mask);
  virtual void StartClipped() {}
  virtual void EndClipped();
  virtual void SegmentClipped() {}

 protected:
  static void SetDirection(SEGMENTEND& end, double dx, double dy);
  void PostStartCap(const DPOINT& p, double dx, double dy);
  void PostEndCap(const DPOINT& p, double dx, double dy);
  void PostShortSegment(const DPOINT& p0, const DPOINT& p1);
  // The pair near (x0, y0) with coverage byte f and far (x1, y1) with its complement.
  void DrawPixelPair(int x0, int y0, int x1, int y1, int f, int mask);
  // One piece monotonic in x and y, in device coordinates.
  void DrawMonotonicCubic(const DPOINT points[4]);

  // Sends every pixel pair of the walk to AddPixelPair while on.
  void SetIntercepting(bool on) { intercepting_ = on; }
  // Pixels beyond the clip rectangle that a segment is still walked over, for a context that
  // paints wider than the pair.
  int cull_margin_ = 0;

  double curve_t_ = 0;     // the parameter reached on the current piece
  double curve_step_ = 0;  // the current parameter step
  WAAEdgeEngine engine_;

 private:
  void ClearStroke();
  static void ComputeExtent(SEGMENTEND& end);
  static void CapPixels(const SEGMENTEND& end, SINKRECORD out[2]);
  static void ScaleCoverage(SINKRECORD* records, int n, double factor);
  void Join(SINKRECORD out[4], SEGMENTEND e, const SEGMENTEND& s) const;
  static void JoinCaps(SINKRECORD out[4], const SEGMENTEND& a, const SEGMENTEND& b);
  static void JoinRightAngle(SINKRECORD out[4], const SEGMENTEND& a, const SEGMENTEND& b);
  bool MergeShortSegment(SEGMENTEND& end);
  void EmitCap(const SEGMENTEND& end);
  void WithholdBefore();
  static void MaxMergeRecords(SINKRECORD* a, int na, SINKRECORD* b, int nb);
  void MergeIntoWithheld(SINKRECORD* records, int n);
  void EmitRecords(const SINKRECORD* records, int n);
  void EmitWithheldBefore();

  SEGMENTEND pending_[3]{};
  int pending_count_ = 0;
  SINKRECORD withheld_before_[2]{};
  int withheld_before_count_ = 0;
  bool intercepting_ = false;
  int intercept_count_ = 0;
  bool first_pair_pending_ = false;
  SINKRECORD first_pair_[2]{};
  int first_pair_count_ = 0;
};

}  // namespace rip
