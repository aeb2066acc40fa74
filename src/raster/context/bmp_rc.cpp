/*
 * Draws antialiased lines as pairs of neighbouring coverage pixels and hands fills to the engine.
 * LineSegment clips, walks the longer axis in 32.32 fixed point and sends pairs to DrawPixelPair,
 * while unclipped ends become caps. A cap waits in pending_ until the next segment's start joins
 * it or EndFigure closes the figure, and the pixels beside it are popped from the sink or held
 * back, so that a pixel touched twice can be merged by its greater value. Segments must therefore
 * come in figure order, with EndFigure or EndDraw after the last.
 */
#include "raster/context/bmp_rc.h"

#include <algorithm>
#include <cmath>

#include "core/saturate.h"
#include "raster/engine/fpu_guard.h"
#include "raster/geometry/cubic_geometry.h"

namespace rip {
namespace {

// The value of a record that was merged into another: it keeps its slot in the array, but nothing
// scales or emits it.
constexpr std::uint32_t kDropped = 0xFFFFFFFFu;
constexpr double kTwo32 = 4294967296.0;

bool Live(const SINKRECORD& r) { return r.value != kDropped; }
bool Shows(const SINKRECORD& r) { return r.value != kDropped && r.value > 0; }
bool SamePlace(const SINKRECORD& a, const SINKRECORD& b) { return a.x == b.x && a.y == b.y; }
bool Inside(const RRECT& c, int x, int y) {
  return x >= c.left && x <= c.right && y >= c.bottom && y <= c.top;
}
bool Equal(DPOINT a, DPOINT b) { return a.x == b.x && a.y == b.y; }
int Floor(double v) { return FloorToInt(v); }  // saturating: a far point never overflows

// Whether a clipped end lies in the box it was clipped to, give or take a pixel: an end that the
// clipping could not bring in (a segment too steep for its arithmetic) is not walked.
bool Inside(const DRECT& box, const DPOINT& p) {
  return p.x >= box.left - 1 && p.x <= box.right + 1 && p.y >= box.bottom - 1 && p.y <= box.top + 1;
}

}  // namespace

const std::array<std::uint8_t, 256>& LineCoverageTable() {
  static const std::array<std::uint8_t, 256> table = [] {
    std::array<std::uint8_t, 256> t{};
    for (int i = 0; i < 128; ++i) {
      // The area that a line at distance i from the centre cuts off a disc of radius 128, divided
      // by 256. i = 0 gives half the disc, 100.53, so entries 127 and 128 are both 100; the table
      // falls from 200 at index 0 to 0 at index 255.
      const double h = std::sqrt(16384.0 - double(i) * i);
      const double area = (std::asin(h / 128.0) * 16384.0 - i * h) / 256.0;
      t[std::size_t(128 + i)] = std::uint8_t(area);
      t[std::size_t(127 - i)] = std::uint8_t(201.06192982976 - area);
    }
    return t;
  }();
  return table;
}

CBmpRC::CBmpRC(CRasterizerContext* owner, CRIPBitmap* bitmap) : CBmpRCBase(owner, bitmap) {
  for (SEGMENTEND& end : pending_) end.extent = -1.0;
  LineCoverageTable();
}

// A fill whose sink could not lock a tile has failed, whatever the engine answered.
int CBmpRC::PolyFill(DPOINT* points, const NODETYPE* types, int count) {
  RRECT clip;
  if (!bitmap_->ClipRect(clip)) return 1;
  // The shift is done in the caller's own array, which comes back moved by half a pixel.
  if (points)
    for (int i = 0; i < count; ++i) points[i] = {points[i].x + 0.5, points[i].y + 0.5};
  bitmap_->ResetFailure();
  const int answer = engine_.FillPath(points, types, count, clip, bitmap_, NonZeroWinding());
  return bitmap_->Failed() ? 0 : answer;
}

int CBmpRC::Polygon(DPOINT* points, int count) {
  RRECT clip;
  if (!bitmap_->ClipRect(clip)) return 1;
  if (points)
    for (int i = 0; i < count; ++i) points[i] = {points[i].x + 0.5, points[i].y + 0.5};
  bitmap_->ResetFailure();
  const int answer = engine_.FillPolygon(points, count, clip, bitmap_, NonZeroWinding());
  return bitmap_->Failed() ? 0 : answer;
}

void CBmpRC::ClearStroke() {
  pending_count_ = 0;
  withheld_before_count_ = 0;
  intercepting_ = false;
  intercept_count_ = 0;
  first_pair_pending_ = false;
  first_pair_count_ = 0;
}

void CBmpRC::BeginDraw() {
  bitmap_->PopRecords(nullptr, bitmap_->Count());
  bitmap_->ResetFailure();
  ClearStroke();
}

int CBmpRC::EndDraw() {
  EndFigure();
  bitmap_->FlushCoveragePixels();
  return bitmap_->Failed() ? 0 : 1;
}

void CBmpRC::SetDirection(SEGMENTEND& end, double dx, double dy) {
  end.direction = (dx >= 0 ? kDirectionXPositive : 0) | (dy >= 0 ? kDirectionYPositive : 0);
  end.step_x = end.step_y = 0;
  const int sx = dx >= 0 ? 1 : -1, sy = dy >= 0 ? 1 : -1;
  if (std::abs(dx) >= std::abs(dy)) {
    end.direction |= kDirectionXMajor;
    end.step_x = sx;
    // The factor is the tangent of 22.5 degrees, so the steps name the nearest of eight
    // directions: (10, 3) gives step (1, 0) and (10, 5) gives (1, 1). A step of 0 is how Join
    // recognises a horizontal or vertical end.
    if (std::abs(dy) > std::abs(dx) * 0.41421356237309503) end.step_y = sy;
  } else {
    end.step_y = sy;
    if (std::abs(dy) <= std::abs(dx) * 2.414213562373095) end.step_x = sx;
  }
}

void CBmpRC::PostStartCap(const DPOINT& p, double dx, double dy) {
  SEGMENTEND end{p, p, kEndStart, 0, 0, 0, -1.0};
  SetDirection(end, dx, dy);
  AddStartCap(end);
}

void CBmpRC::PostEndCap(const DPOINT& p, double dx, double dy) {
  SEGMENTEND end{p, p, kEndEnd, 0, 0, 0, -1.0};
  SetDirection(end, dx, dy);
  AddEndCap(end);
}

void CBmpRC::PostShortSegment(const DPOINT& p0, const DPOINT& p1) {
  const double dx = p1.x - p0.x, dy = p1.y - p0.y;
  SEGMENTEND end{p0, p1, kEndShort, 0, 0, 0, std::max(std::abs(dx), std::abs(dy))};
  SetDirection(end, dx, dy);
  AddShortSegment(end);
}

void CBmpRC::ComputeExtent(SEGMENTEND& end) {
  if (end.extent >= 0) return;
  const bool x_major = end.direction & kDirectionXMajor;
  if (end.kind == kEndShort) {
    end.extent = x_major ? std::abs(end.b.x - end.a.x) : std::abs(end.b.y - end.a.y);
    return;
  }
  const double c = x_major ? end.a.x : end.a.y;
  const double e = c - std::floor(c);
  const bool positive = end.direction & (x_major ? kDirectionXPositive : kDirectionYPositive);
  // The part of the end's pixel that the line covers along its major axis. Starting at x = 3.3, a
  // line going right covers 0.7 of pixel 3 and one going left 0.3; for a line that finishes there
  // the two are reversed.
  end.extent = (end.kind == kEndStart) == positive ? 1 - e : e;
}

void CBmpRC::CapPixels(const SEGMENTEND& end, SINKRECORD out[2]) {
  const auto& table = LineCoverageTable();
  const bool x_major = end.direction & kDirectionXMajor;
  const double t = (x_major ? end.a.y : end.a.x) - 0.5;
  const int minor = Floor(t), major = Floor(x_major ? end.a.x : end.a.y);
  // The line lies between two pixel centres and the fraction shares it out. At y = 4.75, t is 4.25
  // and f is 63, so row 4 gets 161 and row 5 gets 39.
  const int f = std::clamp(int((t - std::floor(t)) * 255), 0, 255);
  if (x_major) {
    out[0] = {major, minor, table[std::size_t(f)]};
    out[1] = {major, minor + 1, table[std::size_t(255 - f)]};
  } else {
    out[0] = {minor, major, table[std::size_t(f)]};
    out[1] = {minor + 1, major, table[std::size_t(255 - f)]};
  }
}

void CBmpRC::ScaleCoverage(SINKRECORD* records, int n, double factor) {
  for (int i = 0; i < n; ++i)
    if (Live(records[i])) records[i].value = std::uint32_t(std::floor(records[i].value * factor));
}

void CBmpRC::JoinCaps(SINKRECORD out[4], const SEGMENTEND& a, const SEGMENTEND& b) {
  CapPixels(a, out);
  CapPixels(b, out + 2);
  const bool a_x = a.direction & kDirectionXMajor, b_x = b.direction & kDirectionXMajor;
  if (a_x == b_x) {
    for (int j = 2; j < 4; ++j)
      for (int i = 0; i < 2; ++i)
        if (SamePlace(out[j], out[i])) out[j].value = kDropped;
    return;
  }
  const int sx = Floor(a.a.x), sy = Floor(a.a.y);
  int ia = -1, ib = -1;
  for (int i = 0; i < 2; ++i) {
    if (out[i].x == sx && out[i].y == sy) ia = i;
    if (out[2 + i].x == sx && out[2 + i].y == sy) ib = 2 + i;
  }
  // Caps on different axes share the pixel under the joint. Its coverage is the two values
  // weighted by their extents and held to 200, the table's top; if either cap misses that pixel,
  // the four records stay as they are.
  if (ia < 0 || ib < 0) return;
  const SINKRECORD a_other = out[1 - ia], b_other = out[5 - ib];
  out[ia].value =
      std::uint32_t(std::min(200.0, std::floor(out[ib].value * b.extent + out[ia].value * a.extent)));
  // The fourth pixel of the 2 x 2 block the three others span.
  const SINKRECORD& x_cap_other = a_x ? a_other : b_other;
  const SINKRECORD& y_cap_other = a_x ? b_other : a_other;
  // The joint now needs one record, which frees b's slot for this pixel; with 100 and 60 beside
  // it, it gets 160 * 3 / 8 = 60.
  out[ib] = {y_cap_other.x, x_cap_other.y, (a_other.value + b_other.value) * 3 / 8};
}

// Join passes the horizontal end as a and the vertical one as b, which the sign test relies on. In
// the four layouts at[1] is the pixel inside the turn and at[2] the one outside it, diagonally
// across.
void CBmpRC::JoinRightAngle(SINKRECORD out[4], const SEGMENTEND& a, const SEGMENTEND& b) {
  if (a.kind == kEndShort || b.kind == kEndShort) {
    JoinCaps(out, a, b);
    return;
  }
  const SEGMENTEND& s = (a.kind & kEndStart) ? a : b;
  const int x = Floor(a.a.x - 0.5), y = Floor(a.a.y - 0.5);
  const int fx = Floor((a.a.x - 0.5 - x) * 255), fy = Floor((a.a.y - 0.5 - y) * 255);
  const auto sign = [](int v) { return (v > 0) - (v < 0); };
  char layout;
  if (sign(b.step_y) == sign(a.step_x))
    layout = (s.step_x > 0 || s.step_y < 0) ? 'P' : 'Q';
  else
    layout = (s.step_x >= 0 && s.step_y >= 0) ? 'R' : 'U';
  int u, v;
  POINT at[4];
  switch (layout) {
    case 'P':
      at[0] = {x, y}, at[1] = {x + 1, y}, at[2] = {x, y + 1}, at[3] = {x + 1, y + 1};
      u = 255 - fx, v = fy;
      break;
    case 'Q':
      at[0] = {x + 1, y + 1}, at[1] = {x, y + 1}, at[2] = {x + 1, y}, at[3] = {x, y};
      u = fx, v = 255 - fy;
      break;
    case 'R':
      at[0] = {x + 1, y}, at[1] = {x + 1, y + 1}, at[2] = {x, y}, at[3] = {x, y + 1};
      u = 255 - fy, v = 255 - fx;
      break;
    default:
      at[0] = {x, y + 1}, at[1] = {x, y}, at[2] = {x + 1, y + 1}, at[3] = {x + 1, y};
      u = fy, v = fx;
      break;
  }
  const auto& table = LineCoverageTable();
  // For a joint in the middle of the block in layout P, fx and fy are 127, u is 128 and v is 127:
  // the two side pixels get 100 each, the inside 150 and the outside 49.
  const std::uint32_t values[4] = {table[std::size_t(255 - u)], std::uint32_t(((65536 - u * v) * 200) >> 16),
                                   std::uint32_t((200 * u * v) >> 16), table[std::size_t(255 - v)]};
  for (int i = 0; i < 4; ++i) out[i] = {at[i].x, at[i].y, values[i]};
}

void CBmpRC::Join(SINKRECORD out[4], SEGMENTEND e, const SEGMENTEND& s) const {
  // A short segment is joined at its far end, b, whereas the joins read the joint from a; e is a
  // copy, so the pending record keeps its order.
  if (e.kind == kEndShort) std::swap(e.a, e.b);
  const bool e_vertical = e.step_x == 0, e_horizontal = e.step_y == 0;
  const bool s_vertical = s.step_x == 0, s_horizontal = s.step_y == 0;
  if (e_vertical) {
    if (s.step_y != 0)
      JoinCaps(out, e, s);
    else
      JoinRightAngle(out, s, e);
  } else if (!e_horizontal) {
    if (s_vertical || s_horizontal)
      JoinCaps(out, s, e);
    else
      JoinCaps(out, e, s);
  } else if (s_vertical) {
    JoinRightAngle(out, e, s);
  } else {
    JoinCaps(out, e, s);
  }
}

void CBmpRC::MaxMergeRecords(SINKRECORD* a, int na, SINKRECORD* b, int nb) {
  for (int i = 0; i < na; ++i)
    for (int j = 0; j < nb; ++j)
      if (Live(a[i]) && Live(b[j]) && SamePlace(a[i], b[j])) {
        a[i].value = std::max(a[i].value, b[j].value);
        b[j].value = kDropped;
      }
}

void CBmpRC::MergeIntoWithheld(SINKRECORD* records, int n) {
  MaxMergeRecords(first_pair_, first_pair_count_, records, n);
  MaxMergeRecords(withheld_before_, withheld_before_count_, records, n);
}

void CBmpRC::EmitWithheldBefore() {
  for (int i = 0; i < withheld_before_count_; ++i)
    if (Shows(withheld_before_[i]))
      bitmap_->AppendCoverage(withheld_before_[i].x, withheld_before_[i].y, int(withheld_before_[i].value));
  withheld_before_count_ = 0;
}

void CBmpRC::EmitRecords(const SINKRECORD* records, int n) {
  bitmap_->ReserveCoveragePixels(withheld_before_count_ + n);
  // Older pixels go in first, which leaves the new records on top, where AddPixelPair pops them
  // for the next merge.
  EmitWithheldBefore();
  RRECT clip;
  if (!bitmap_->ClipRect(clip)) return;
  for (int i = 0; i < n; ++i)
    if (Shows(records[i]) && Inside(clip, records[i].x, records[i].y))
      bitmap_->AppendCoverage(records[i].x, records[i].y, int(records[i].value));
}

void CBmpRC::EmitCap(const SEGMENTEND& end) {
  SINKRECORD out[2];
  CapPixels(end, out);
  MergeIntoWithheld(out, 2);
  EmitRecords(out, 2);
}

void CBmpRC::WithholdBefore() {
  if (withheld_before_count_ != 0) return;
  withheld_before_count_ = bitmap_->PopRecords(withheld_before_, 2);
}

int CBmpRC::AddStartCap(SEGMENTEND& end) {
  ComputeExtent(end);
  if (pending_count_ > 0) {
    SINKRECORD out[4];
    Join(out, pending_[pending_count_ - 1], end);
    MergeIntoWithheld(out, 4);
    EmitRecords(out, 4);
    intercepting_ = true;
    intercept_count_ = 4;
    --pending_count_;
  } else {
    // The figure's first cap waits until EndFigure, since the last segment may close on it; the
    // pixel pair next to it is held back as well.
    pending_[0] = end;
    pending_count_ = 1;
    intercepting_ = true;
    first_pair_pending_ = true;
  }
  return pending_count_;
}

void CBmpRC::AddEndCap(SEGMENTEND& end) {
  ComputeExtent(end);
  if (pending_count_ > 0 && (pending_[pending_count_ - 1].kind & kEndEnd)) {
    EmitCap(pending_[pending_count_ - 1]);
    --pending_count_;
  }
  pending_[pending_count_++] = end;
  WithholdBefore();
}

bool CBmpRC::MergeShortSegment(SEGMENTEND& end) {
  if (pending_count_ == 0) return false;
  SEGMENTEND& last = pending_[pending_count_ - 1];
  if (!(last.kind & kEndEnd)) return false;
  if (last.kind == kEndShort) {
    // Short pieces inside one pixel are chained into one end: extents of 0.4 and 0.3 make 0.7,
    // with 1 as the limit. A piece that follows an end cap on the same axis replaces it and takes
    // over its extent; failing both, the old cap is painted and the caller queues the new piece.
    if (Equal(last.b, end.a) && Floor(last.a.x) == Floor(end.b.x) && Floor(last.a.y) == Floor(end.b.y)) {
      last.b = end.b;
      last.extent = std::min(1.0, last.extent + end.extent);
      return true;
    }
  } else if ((last.direction & kDirectionXMajor) == (end.direction & kDirectionXMajor)) {
    end.extent = std::min(1.0, end.extent + last.extent);
    last = end;
    return true;
  }
  EmitCap(last);
  --pending_count_;
  return false;
}

void CBmpRC::AddShortSegment(SEGMENTEND& end) {
  ComputeExtent(end);
  if (MergeShortSegment(end)) return;
  pending_[pending_count_++] = end;
  WithholdBefore();
}

void CBmpRC::AddPixelPair(int x0, int y0, std::uint8_t c0, int x1, int y1, std::uint8_t c1, int mask) {
  if (first_pair_pending_) {
    first_pair_count_ = 0;
    if (mask & kNearInside) first_pair_[first_pair_count_++] = {x0, y0, c0};
    if (mask & kFarInside) first_pair_[first_pair_count_++] = {x1, y1, c1};
    first_pair_pending_ = false;
    intercepting_ = false;
    return;
  }
  std::uint32_t v0 = c0, v1 = c1;
  if (intercept_count_ > 0) {
    SINKRECORD back[4];
    // Pops the joint just emitted, keeps the greater value where the pair covers the same pixel,
    // and puts the rest back before the pair goes in.
    const int n = bitmap_->PopRecords(back, intercept_count_);
    for (int i = 0; i < n; ++i) {
      if ((mask & kNearInside) && back[i].x == x0 && back[i].y == y0) {
        v0 = std::max(v0, back[i].value);
        back[i].value = kDropped;
      } else if ((mask & kFarInside) && back[i].x == x1 && back[i].y == y1) {
        v1 = std::max(v1, back[i].value);
        back[i].value = kDropped;
      }
    }
    for (int i = 0; i < n; ++i)
      if (Shows(back[i])) bitmap_->AppendCoverage(back[i].x, back[i].y, int(back[i].value));
    intercept_count_ = 0;
  }
  if (mask == (kNearInside | kFarInside))
    bitmap_->AppendCoveragePair(x0, y0, int(v0), x1, y1, int(v1));
  else if (mask & kNearInside)
    bitmap_->AppendCoverage(x0, y0, int(v0));
  else if (mask & kFarInside)
    bitmap_->AppendCoverage(x1, y1, int(v1));
  intercepting_ = false;
}

// After a clipped end nothing can join the pending one, so it is painted now. A count of 1 is left
// alone, because it may be the figure's first cap, which EndFigure needs.
void CBmpRC::EndClipped() {
  if (pending_count_ > 1) {
    EmitCap(pending_[pending_count_ - 1]);
    --pending_count_;
  }
}

void CBmpRC::EndFigure() {
  SINKRECORD out[4];
  int n = 0;
  if (pending_count_ == 1) {
    CapPixels(pending_[0], out);
    ScaleCoverage(out, 2, pending_[0].extent);
    n = 2;
  } else if (pending_count_ >= 2) {
    const SEGMENTEND& first = pending_[0];
    const SEGMENTEND& last = pending_[pending_count_ - 1];
    // Exact equality works because both ends were shifted by the same half pixel from the caller's
    // point. An open figure gets two separate caps, scaled by how far they reach into their
    // pixels.
    if (Equal(last.a, first.a) || (last.kind == kEndShort && Equal(last.b, first.a))) {
      Join(out, last, first);
    } else {
      CapPixels(first, out);
      ScaleCoverage(out, 2, first.extent);
      CapPixels(last, out + 2);
      ScaleCoverage(out + 2, 2, last.extent);
      MaxMergeRecords(out, 2, out + 2, 2);
    }
    n = 4;
  }
  // The first pair is appended last and by itself, so what it shares with the withheld pixels and
  // the closing caps has to be moved into it first.
  MaxMergeRecords(first_pair_, first_pair_count_, withheld_before_, withheld_before_count_);
  if (n > 0) {
    MergeIntoWithheld(out, n);
    EmitRecords(out, n);
  } else {
    EmitWithheldBefore();
  }
  RRECT clip;
  if (bitmap_->ClipRect(clip))
    for (int i = 0; i < first_pair_count_; ++i)
      if (Shows(first_pair_[i]) && Inside(clip, first_pair_[i].x, first_pair_[i].y))
        bitmap_->AppendCoverage(first_pair_[i].x, first_pair_[i].y, int(first_pair_[i].value));
  bitmap_->FlushCoveragePixels();
  ClearStroke();
}

void CBmpRC::DrawPixelPair(int x0, int y0, int x1, int y1, int f, int mask) {
  const auto& table = LineCoverageTable();
  const std::uint8_t c0 = table[std::size_t(f)], c1 = table[std::size_t(255 - f)];
  if (intercepting_) {
    AddPixelPair(x0, y0, c0, x1, y1, c1, mask);
    return;
  }
  if (mask == (kNearInside | kFarInside))
    bitmap_->AppendCoveragePair(x0, y0, c0, x1, y1, c1);
  else if (mask & kNearInside)
    bitmap_->AppendCoverage(x0, y0, c0);
  else if (mask & kFarInside)
    bitmap_->AppendCoverage(x1, y1, c1);
}

void CBmpRC::LineSegment(const DPOINT& from, const DPOINT& to) {
  FpuPrecisionGuard guard;
  RRECT clip;
  if (!bitmap_->ClipRect(clip)) return;
  DPOINT p0{from.x + 0.5, from.y + 0.5}, p1{to.x + 0.5, to.y + 0.5};
  const double m = cull_margin_;
  // One pixel wider than the clip on each side, besides the margin, since a line just outside
  // still colours a pixel inside. With a margin of 0, columns 0 to 99 give the range -1 to 101.
  const DRECT box{clip.left - 1.0 - m, clip.top + 2.0 + m, clip.right + 2.0 + m, clip.bottom - 1.0 - m};
  bool keep0 = false, keep1 = false;
  // A segment whose extent overflows the doubles has no direction to walk: nothing is drawn.
  if (!std::isfinite(p0.x) || !std::isfinite(p0.y) || !std::isfinite(p1.x) || !std::isfinite(p1.y) ||
      !std::isfinite(p1.x - p0.x) || !std::isfinite(p1.y - p0.y) ||
      !ClipSegmentToDRect(box, p0, p1, keep0, keep1) || !std::isfinite(p0.x + p0.y + p1.x + p1.y) ||
      !Inside(box, p0) || !Inside(box, p1)) {
    SegmentClipped();
    return;
  }
  const double dx = p1.x - p0.x, dy = p1.y - p0.y;
  if (!keep0) StartClipped();
  const bool x_major = std::abs(dx) >= std::abs(dy);
  // Major and minor coordinates of both ends.
  const double a0 = x_major ? p0.x : p0.y, b0 = x_major ? p0.y : p0.x;
  const double d_major = x_major ? dx : dy, d_minor = x_major ? dy : dx;
  const int m0 = Floor(a0), m1 = Floor(x_major ? p1.x : p1.y);
  if (m0 == m1) {
    PostShortSegment(p0, p1);
    if (!keep1) EndClipped();
    return;
  }
  if (keep0) PostStartCap(p0, dx, dy);
  const int s_major = d_major < 0 ? -1 : 1, s_minor = d_minor >= 0 ? 1 : -1;
  const double slope = d_minor / d_major;
  // The slope is at most 1, so step can be exactly 2^32 and needs the 64-bit type; one subtraction
  // in the loop is then enough to bring frac back below 2^32.
  const std::uint64_t step = std::uint64_t(std::abs(slope) * kTwo32);
  const double mc = ((m0 + 0.5) - a0) * slope + b0 - 0.5;
  std::uint64_t frac = std::uint32_t(std::int64_t(mc * kTwo32));
  int minor;
  // minor is the pixel the walk is leaving and frac the way gone towards the next. With mc = 4.25
  // a rising line has minor 4 and 0.25, a falling one minor 5 and 0.75, so both share out pixels 4
  // and 5. The mask turns 2^32 back to 0 when mc is whole.
  if (s_minor > 0) {
    minor = Floor(mc);
  } else {
    minor = int(std::ceil(mc));
    frac = ((std::uint64_t(1) << 32) - frac) & 0xFFFFFFFFu;
  }
  const int minor_lo = x_major ? clip.bottom : clip.left, minor_hi = x_major ? clip.top : clip.right;
  const int major_lo = x_major ? clip.left : clip.bottom, major_hi = x_major ? clip.right : clip.top;
  auto pair = [&](int major) {
    const int far = minor + s_minor;
    const int lower = std::min(minor, far);
    int mask = 0;
    // A pair with mask 0 is still passed on: it paints nothing, but AddPixelPair has to use up the
    // intercept meant for this segment's first pair.
    if (major >= major_lo && major <= major_hi && lower <= minor_hi && lower + 1 >= minor_lo) {
      if (minor >= minor_lo && minor <= minor_hi) mask |= kNearInside;
      if (far >= minor_lo && far <= minor_hi) mask |= kFarInside;
    }
    const int f = int(frac >> 24);
    if (x_major)
      DrawPixelPair(major, minor, major, far, f, mask);
    else
      DrawPixelPair(minor, major, far, major, f, mask);
  };
  for (int m = m0; m != m1; m += s_major) {
    // An unclipped start has its cap on this pixel; a clipped one gets a plain pair.
    if (!(m == m0 && keep0)) pair(m);
    frac += step;
    if (frac >= (std::uint64_t(1) << 32)) {
      frac -= std::uint64_t(1) << 32;
      minor += s_minor;
    }
  }
  if (keep1) {
    PostEndCap(p1, dx, dy);
  } else {
    pair(m1);
    EndClipped();
  }
}

}  // namespace rip
