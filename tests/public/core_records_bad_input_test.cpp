// Bad input to the record exports, through the shared library: null records, codes that name
// nothing, and sizes that are negative or overflow. Each answers its failure result and
// changes nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>

#include "rip/rip.h"

namespace {

// One row of the table: the label printed when the row fails, and a predicate that makes the call
// and judges its answer. std::function lets lambdas without captures sit beside ones that hold
// references to the test's locals, so a row must not outlive those locals.
struct Case {
  const char* name;
  std::function<bool()> fails;  // true when the export gave its failure answer
};

// The rows share one render state, one fill mode and a few rectangles, and run in table order, so
// what one row leaves behind is the next row's starting point. The ROP and stretch mode rows
// compare with the values of a newly created state, and hold only while no earlier row stores a
// different one. Insert new rows with that in mind.
TEST(CoreRecordsBadInput, EveryExportAnswersItsFailure) {
  ASSERT_EQ(RIPInitialize(), 1u);
  _tag_RS* rs = RIPCreateRS();
  ASSERT_NE(rs, nullptr);
  const CLR_COLORSPEC color{};
  // One colour, so index 0 is the only valid one; the position rows below use 1 and 5 as indices
  // beyond the end.
  FILLMODE* fill = RIPCreateFillMode(kFillKindSolid, 1, 1, &color, nullptr, nullptr, nullptr, 0, 0, 0, 0,
                                     nullptr, nullptr, kFillFourConnected);
  ASSERT_NE(fill, nullptr);
  // The fields run left, top, right, bottom and the edges are inclusive, so r covers x 0..9 and y
  // 0..9. It is the valid rectangle that the rows pair with a bad argument.
  RRECT r = {0, 9, 9, 0}, out = {};
  // From INT32_MIN to INT32_MAX the difference is 2^32 - 1, which no int32_t extent can hold.
  const RRECT wide = {INT32_MIN, 0, INT32_MAX, 0};
  POINT p = {1, 1}, q = {};

  // Building the table calls none of the exports; the lambdas run in the loop after it. Those with
  // [&] see rs, fill and the rectangles as they are at that moment, including changes by earlier
  // rows. The row that maps r after the zero extent sets no mapping of its own, so it must stay
  // directly behind the row that passes the zero.
  const Case cases[] = {
      // Null image records.
      {"RIPGetImageType", [] { return RIPGetImageType(nullptr) == 0; }},
      {"RIPGetWidth", [] { return RIPGetWidth(nullptr) == 0; }},
      {"RIPGetBytesPerLine", [] { return RIPGetBytesPerLine(nullptr) == 0; }},
      {"RIPGetHRes", [] { return RIPGetHRes(nullptr) == 0; }},
      {"RIPGetNumYTiles", [] { return RIPGetNumYTiles(nullptr) == 0; }},
      {"RIPGetPalette", [] { return RIPGetPalette(nullptr) == nullptr; }},
      {"RIPGetRIMAGETileArrayAsVoidPtr", [] { return RIPGetRIMAGETileArrayAsVoidPtr(nullptr) == nullptr; }},
      {"RIPGetClipRectPtr", [] { return RIPGetClipRectPtr(nullptr) == nullptr; }},
      {"RIPGetRIMAGEMaxFloat", [] { return RIPGetRIMAGEMaxFloat(nullptr) == 0.0f; }},
      {"RIPGetClipRect", [] { return RIPGetClipRect(nullptr, nullptr) == nullptr; }},
      {"RIPAlphaPresent", [] { return RIPAlphaPresent(nullptr) == 0; }},
      {"RIPMaskPresent", [] { return RIPMaskPresent(nullptr) == 0; }},
      {"RIPIsSingleTileImage", [] { return RIPIsSingleTileImage(nullptr) == 0; }},
      {"RIPDoesImageOwnPalette", [] { return RIPDoesImageOwnPalette(nullptr) == 0; }},
      {"RIPSetXPelsPerKM", [] { return RIPSetXPelsPerKM(nullptr, 5) == -1; }},
      {"RIPSetYPelsPerKM", [] { return RIPSetYPelsPerKM(nullptr, 5) == -1; }},
      {"RIPSetHRes", [] { return RIPSetHRes(nullptr, 5), true; }},
      // Codes that are no image type.
      {"RIPGetNumPlanesFromType", [] { return RIPGetNumPlanesFromType(static_cast<IMAGETYPE>(2)) == 1; }},
      {"RIPGetTrueNumPlanesFromType",
       [] { return RIPGetTrueNumPlanesFromType(static_cast<IMAGETYPE>(-1)) == 1; }},
      // Null render states.
      {"RIPDestroyRS", [] { return RIPDestroyRS(nullptr) == 1; }},
      {"RIPGetAppColorInfo", [] { return RIPGetAppColorInfo(nullptr) == nullptr; }},
      {"RIPSetSoftBrush", [] { return RIPSetSoftBrush(nullptr, nullptr) == nullptr; }},
      {"RIPGetFillMode", [] { return RIPGetFillMode(nullptr) == nullptr; }},
      {"RIPSetOpacity", [] { return RIPSetOpacity(nullptr, 3) == 255; }},
      {"RIPGetOpacity", [] { return RIPGetOpacity(nullptr) == 255; }},
      {"RIPSetTransparency", [] { return RIPSetTransparency(nullptr, 3) == 0; }},
      {"RIPSetROP", [] { return RIPSetROP(nullptr, 5) == kRopNone; }},
      {"RIPGetROP", [] { return RIPGetROP(nullptr) == kRopNone; }},
      {"RIPSetStretchMode", [] { return RIPSetStretchMode(nullptr, kStretchCubic) == 0; }},
      {"RIPGetStretchMode", [] { return RIPGetStretchMode(nullptr) == 0; }},
      {"RIPSetRenderType", [] { return RIPSetRenderType(nullptr, kRenderTypeThreshold) == -1; }},
      {"RIPSetDitherIntensity", [] { return RIPSetDitherIntensity(nullptr, 50) == 100; }},
      {"RIPSetCurrentPosition", [&] { return RIPSetCurrentPosition(nullptr, &p) == 0; }},
      {"RIPSetCurrentPosition point", [&] { return RIPSetCurrentPosition(rs, nullptr) == 0; }},
      {"RIPSetMapMode", [] { return RIPSetMapMode(nullptr, 1, 1, 1, 1) == 0; }},
      {"RIPCopyMappingMode", [&] { return RIPCopyMappingMode(rs, nullptr) == 0; }},
      {"RIPLogHIntToDevInt", [] { return RIPLogHIntToDevInt(nullptr, 5) == 0; }},
      {"RIPLogRectToLargestDevRect", [&] { return RIPLogRectToLargestDevRect(&out, nullptr, &r) == 0; }},
      {"RIPDevRectToLargestLogRect", [&] { return RIPDevRectToLargestLogRect(nullptr, rs, &r) == 0; }},
      {"RIPLogToDevPoints", [&] { return RIPLogToDevPoints(&q, rs, &p, -1) == 0; }},
      {"RIPDevToLogPoints", [&] { return RIPDevToLogPoints(&q, rs, nullptr, 1) == 0; }},
      // Codes that name nothing, at a live render state: refused, nothing stored.
      {"RIPSetROP code", [&] { return RIPSetROP(rs, 0x7FFF) == kRopNone && RIPGetROP(rs) == kRopCopy; }},
      {"RIPSetStretchMode code",
       [&] { return RIPSetStretchMode(rs, static_cast<STRETCHMODE>(0)) == 0 && RIPGetStretchMode(rs) == 1; }},
      {"RIPSetRenderType code", [&] { return RIPSetRenderType(rs, static_cast<RENDERTYPE>(10)) == -1; }},
      // Extents: a zero one maps nothing, one beyond the answer's range is refused.
      {"RIPSetMapMode zero", [&] { return RIPSetMapMode(rs, 1, 0, 1, 1) == 0; }},
      {"RIPLogRectToLargestDevRect zero", [&] { return RIPLogRectToLargestDevRect(&out, rs, &r) == 0; }},
      {"RIPLogRectToLargestDevRect overflow",
       [&] {
         // One logical unit in x becomes INT32_MAX device units. The right edge of r, 9, would
         // land at 9 * 2147483647 = 19327352823, far beyond int32_t, while y stays at one to one.
         RIPSetMapMode(rs, 1, 1, INT32_MAX, 1);
         return RIPLogRectToLargestDevRect(&out, rs, &r) == 0;
       }},
      {"RIPSetContextMap overflow",
       [&] {
         // Replaces the huge x extent left by the row before and gives a known device extent of 1
         // to compare with afterwards.
         RIPSetMapMode(rs, 1, 1, 1, 1);
         RIPSetContextMap(rs, &wide, &r, 1);
         // The refusal is read from the state itself: the extent set just above must still be
         // there, with nothing taken from the wide rectangle.
         return rs->device_extent_x == 1;
       }},
      // Fill modes.
      {"RIPCreateFillMode count",
       [] {
         return RIPCreateFillMode(kFillKindSolid, 1, 257, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0,
                                  nullptr, nullptr, kFillFourConnected) == nullptr;
       }},
      {"RIPCreateFillMode kind",
       [] {
         // The count is 0, in keeping with the null arrays, which leaves the kind code 77 as the
         // input under test.
         return RIPCreateFillMode(static_cast<FILLKIND>(77), 1, 0, nullptr, nullptr, nullptr, nullptr, 0, 0,
                                  0, 0, nullptr, nullptr, kFillFourConnected) == nullptr;
       }},
      {"RIPChangeFillMode null",
       [] {
         return RIPChangeFillMode(nullptr, kFillKindSolid, 1, 0, nullptr, nullptr, nullptr, nullptr, 0, 0, 0,
                                  0, nullptr, nullptr, kFillFourConnected) == 0;
       }},
      {"RIPChangeFillMode count",
       [&] {
         // The largest possible count, given to a live fill mode. The operands of && run in order,
         // so color_count is read after the refused call and shows that the old single colour
         // survived. The position rows further down depend on that too.
         return RIPChangeFillMode(fill, kFillKindSolid, 1, UINT32_MAX, nullptr, nullptr, nullptr, nullptr, 0,
                                  0, 0, 0, nullptr, nullptr, kFillFourConnected) == 0 &&
                fill->color_count == 1;
       }},
      {"RIPDuplicateFillMode", [] { return RIPDuplicateFillMode(nullptr) == nullptr; }},
      {"RIPDestroyFillMode", [] { return RIPDestroyFillMode(nullptr) == 1; }},
      {"RIPGetFillColorPos",
       [&] { return RIPGetFillColorPos(nullptr, 0) == -1 && RIPGetFillColorPos(fill, 1) == -1; }},
      {"RIPSetFillColorPos",
       [&] { return RIPSetFillColorPos(fill, 5, INT32_MIN) == -1 && fill->positions[0] == 0; }},
      {"RIPSetFillMidpoint", [] { return RIPSetFillMidpoint(nullptr, 10) == 50; }},
      // Rectangles and segments.
      {"RIPIsRRectEmpty", [] { return RIPIsRRectEmpty(nullptr) == 1; }},
      {"RIPIsRRectEqual", [&] { return RIPIsRRectEqual(&r, nullptr) == 0; }},
      {"RIPOffsetRRect", [] { return RIPOffsetRRect(nullptr, 1, 1) == 0; }},
      {"RIPOffsetRRect overflow",
       [&] {
         // A local rectangle, so that r keeps its value for the other rows. Moving it right by 1
         // would need INT32_MAX + 1.
         RRECT edge = {0, 0, INT32_MAX, 0};
         return RIPOffsetRRect(&edge, 1, 0) == 0 && edge.right == INT32_MAX;
       }},
      {"RIPInflateRRect overflow",
       [&] {
         // The mirror case at the low end: growing by 1 in x moves the left edge down, below
         // INT32_MIN.
         RRECT edge = {INT32_MIN, 0, 0, 0};
         return RIPInflateRRect(&edge, 1, 0) == 0 && edge.left == INT32_MIN;
       }},
      {"RIPIntersectRRect", [&] { return RIPIntersectRRect(&out, nullptr, &r) == 0; }},
      {"RIPUnionRRect", [&] { return RIPUnionRRect(nullptr, &r, &r) == 0; }},
      {"RIPSubtractRRect", [&] { return RIPSubtractRRect(&out, &r, nullptr) == 0; }},
      {"RIPRPtInRRect", [&] { return RIPRPtInRRect(nullptr, &p) == 0; }},
      {"RIPRRectContainsRRect", [&] { return RIPRRectContainsRRect(&r, nullptr) == 0; }},
      {"RIPGetBoundingRRect", [&] { return RIPGetBoundingRRect(&out, &p, -3) == 0; }},
      {"RIPClipLineToRRect", [&] { return RIPClipLineToRRect(&q, &q, &p, &p, nullptr) == 0; }},
      {"RIPClipLineToRRect empty",
       [&] {
         // With inclusive edges, left 5 and right 4 hold no column at all, whereas 4 and 4 would
         // still hold one. The pointers are all valid here, so the emptiness alone must cause the
         // refusal.
         const RRECT inverted = {5, 0, 4, 0};
         return RIPClipLineToRRect(&q, &q, &p, &p, &inverted) == 0;
       }},
  };
  // EXPECT rather than ASSERT, so one failing row does not hide the rows after it, and the label
  // tells which export it was.
  for (const Case& c : cases) EXPECT_TRUE(c.fails()) << c.name;

  // The void exports with null pointers do nothing (and do not crash).
  RIPSetBackgroundClr(nullptr, nullptr, nullptr);
  // These calls return nothing to compare, so the check is that the test gets past them. Several
  // pair a null destination with a live source, to reach the destination check on its own.
  RIPGetOutlineClr(nullptr, rs);
  RIPGetMapMode(nullptr, nullptr, nullptr, nullptr, nullptr);
  RIPSetLogOriginPoint(nullptr, rs, nullptr);
  RIPLogPtToDevPt(nullptr, rs, &p);
  RIPDevRectToLogPosSize(rs, nullptr, nullptr, nullptr, nullptr, &r);
  RIPSetFillColor(nullptr, nullptr, nullptr, 0);
  // Index 0 is valid for this fill mode, so the null destination is the only bad argument.
  RIPGetFillColor(nullptr, fill, 0);
  RIPSetDevRect(nullptr, 0, 0, 0, 0);
  // The other way round: a real destination with a null image as its source.
  RIPSetDevRectFromImage(&out, nullptr);
  RIPMakeGoodRRect(nullptr, &r);
  RIPSetPaletteOwnership(nullptr, 1);

  // No row attaches the fill mode to the render state, so each is destroyed separately, and both
  // go before the library shuts down.
  RIPDestroyFillMode(fill);
  RIPDestroyRS(rs);
  RIPShutdown();
}

}  // namespace
