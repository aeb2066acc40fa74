// Render states: their defaults, their accessors, and the pool of released ones.
#include "core/render_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/allocation.h"
#include "rip/fill.h"
#include "rip/library.h"
#include "rip/render_state.h"
#include "rip/rop.h"

namespace rip {
namespace {

// Each test runs inside one start-up that SetUp opens and TearDown closes. A test that shuts down
// by itself must start up again before it ends, or the shutdown in TearDown has no start-up to
// match.
class RenderStates : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(RIPInitialize(), 1u); }
  void TearDown() override { RIPShutdown(); }
};

// Components are stored blue first, so the arguments follow that order: (200, 0, 0) is a blue and
// (0, 255, 255) a yellow. The fourth byte must be zero, and model and format must match too.
bool IsRgb(const CLR_COLORSPEC& c, int blue, int green, int red) {
  return c.model == kColorModelRgb && c.format == kColorSpecFormat && c.components.bytes[0] == blue &&
         c.components.bytes[1] == green && c.components.bytes[2] == red && c.components.bytes[3] == 0;
}

// Every default. A reused render state's fill colour is red, a new one's green.
void ExpectDefaults(const _tag_RS& rs, bool reused) {
  EXPECT_EQ(rs.soft_brush, nullptr);
  EXPECT_EQ(rs.effect_brush, nullptr);
  EXPECT_TRUE(IsRgb(rs.background_color, 200, 0, 0));
  EXPECT_TRUE(IsRgb(rs.outline_color, 0, 255, 255));
  EXPECT_EQ(rs.render_type, kRenderTypeOrdered);
  EXPECT_EQ(rs.stretch_mode, kStretchNearest);
  EXPECT_EQ(rs.rop, kRopCopy);
  EXPECT_EQ(rs.antialias_mode, kAntialiasNone);
  EXPECT_EQ(rs.opacity, 255u);
  EXPECT_EQ(rs.current_position.x, 0);
  EXPECT_EQ(rs.current_position.y, 0);
  EXPECT_EQ(rs.logical_extent_x, 1);
  EXPECT_EQ(rs.logical_extent_y, 1);
  EXPECT_EQ(rs.device_extent_x, 1);
  EXPECT_EQ(rs.device_extent_y, 1);
  EXPECT_EQ(rs.axis_mode_x, kAxisModeEqual);
  EXPECT_EQ(rs.axis_mode_y, kAxisModeEqual);
  EXPECT_EQ(rs.logical_per_device_x, 1.0);
  EXPECT_EQ(rs.logical_per_device_y, 1.0);
  EXPECT_EQ(rs.device_per_logical_x, 1.0);
  EXPECT_EQ(rs.device_per_logical_y, 1.0);
  EXPECT_EQ(rs.logical_origin.x, 0);
  EXPECT_EQ(rs.logical_origin.y, 0);
  EXPECT_EQ(rs.device_origin.x, 0);
  EXPECT_EQ(rs.device_origin.y, 0);
  EXPECT_EQ(rs.progress, nullptr);
  EXPECT_EQ(rs.run_scan, 1u);
  EXPECT_EQ(rs.dither_intensity, 100u);
  EXPECT_EQ(rs.cmyk_to_rgb_mode, kCmykToRgbTransform);
  EXPECT_EQ(rs.color_info, nullptr);
  // The checks below read through this pointer, so a null ends the function here. It ends only
  // this function: the calling test carries on.
  ASSERT_NE(rs.fill_mode, nullptr);
  const FILLMODE& fill = *rs.fill_mode;
  EXPECT_EQ(fill.kind, kFillKindNone);
  EXPECT_EQ(fill.steps, 1u);
  EXPECT_EQ(fill.color_count, 1u);
  EXPECT_EQ(fill.midpoint, 50u);
  EXPECT_EQ(fill.angle, 0);
  EXPECT_EQ(fill.kind_value, 0u);
  EXPECT_EQ(fill.image, nullptr);
  EXPECT_EQ(fill.positions[0], 0u);
  EXPECT_TRUE(reused ? IsRgb(fill.colors[0], 0, 0, 255) : IsRgb(fill.colors[0], 0, 255, 0));
  EXPECT_TRUE(IsRgb(fill.lower_tolerance, 0, 0, 0));
  EXPECT_TRUE(IsRgb(fill.upper_tolerance, 0, 0, 0));
}

// Changes every field that a host may change.
void Scribble(_tag_RS& rs) {
  // The values from here on differ from those in ExpectDefaults, so a field that reuse forgets to
  // reset shows up there. The two brushes are left alone; DestroyingReleasesTheBrushes sets them.
  RIPSetMapMode(&rs, 3, -4, 5, 6);
  const POINT origin = {7, 8};
  RIPSetLogOriginPoint(nullptr, &rs, &origin);
  RIPSetDevOriginPoint(nullptr, &rs, &origin);
  RIPSetCurrentPosition(&rs, &origin);
  CLR_COLORSPEC color{};
  RIPSetBackgroundClr(nullptr, &rs, &color);
  RIPSetOutlineClr(nullptr, &rs, &color);
  RIPSetROP(&rs, kRopXor);
  RIPSetOpacity(&rs, 9);
  RIPSetStretchMode(&rs, kStretchCubic);
  RIPSetRenderType(&rs, kRenderTypeStucki);
  RIPSetDitherIntensity(&rs, 3);
  // Any non-null address will do, since ExpectDefaults only compares the field with null.
  RIPSetAppColorInfo(&rs, reinterpret_cast<WAppColorInfo*>(&rs));
  rs.antialias_mode = kAntialiasSubpixel;
  rs.run_scan = 0;
  rs.cmyk_to_rgb_mode = kCmykToRgbFormula;
  rs.progress = [](uint32_t, uint32_t, void*) -> int32_t { return 1; };
  RIPChangeFillMode(rs.fill_mode, kFillKindLinear, 9, 0, nullptr, nullptr, nullptr, nullptr, 45, 0, 0, 3,
                    nullptr, nullptr, kFillEightConnected);
  RIPSetFillMidpoint(rs.fill_mode, 80);
}

TEST_F(RenderStates, NewAndReusedOnesStartFromTheDefaults) {
  // The pool may hold records from earlier tests; a fresh start-up empties it.
  RIPShutdown();
  ASSERT_EQ(RIPInitialize(), 1u);
  _tag_RS* rs = RIPCreateRS();
  ASSERT_NE(rs, nullptr);
  {
    SCOPED_TRACE("new");
    ExpectDefaults(*rs, false);
  }
  Scribble(*rs);
  FILLMODE* kept = rs->fill_mode;
  RIPDestroyRS(rs);
  // The pool holds just the record released above, so creation must hand back that address, with
  // the same fill mode reset in place.
  _tag_RS* again = RIPCreateRS();
  EXPECT_EQ(again, rs);
  EXPECT_EQ(again->fill_mode, kept);
  {
    SCOPED_TRACE("reused");
    ExpectDefaults(*again, true);
  }
  // A made-up address that the test only compares. The pooled record is still out in `again`, so
  // the next creation finds the pool empty.
  WAppColorInfo* const context = reinterpret_cast<WAppColorInfo*>(0x40);
  _tag_RS* with_context = RIPCreateRSEx(context);
  EXPECT_EQ(RIPGetAppColorInfo(with_context), context);
  RIPDestroyRS(with_context);
  RIPDestroyRS(again);
}

TEST_F(RenderStates, PoolKeepsTenLowestSlotFirst) {
  RIPShutdown();
  ASSERT_EQ(RIPInitialize(), 1u);
  std::vector<_tag_RS*> made;
  // Eleven is one more than the pool holds, so the last one destroyed finds no slot. Its
  // destruction must still answer 1, and the loops further down stop at ten because made[10] may
  // not be used again.
  for (int i = 0; i < 11; ++i) made.push_back(RIPCreateRS());
  for (_tag_RS* rs : made) ASSERT_NE(rs, nullptr);
  for (_tag_RS* rs : made) EXPECT_EQ(RIPDestroyRS(rs), 1);
  EXPECT_EQ(PooledRenderStates(), 10);
  // The first ten went into slots 0 to 9, and come back in that order.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(RIPCreateRS(), made[i]) << i;
  EXPECT_EQ(PooledRenderStates(), 0);
  for (int i = 0; i < 10; ++i) RIPDestroyRS(made[i]);
  // Destroying a pooled one twice keeps it in its one slot.
  RIPDestroyRS(made[3]);
  EXPECT_EQ(PooledRenderStates(), 10);
  RIPShutdown();
  EXPECT_EQ(PooledRenderStates(), 0);
  ASSERT_EQ(RIPInitialize(), 1u);
}

// The pool lives from the first start-up to the last shutdown.
TEST_F(RenderStates, PoolFollowsTheStartupCount) {
  // This is the second open start-up, after the one in SetUp. The first shutdown below brings the
  // count from 2 to 1 and keeps the pool; the next brings it to 0 and empties it.
  ASSERT_EQ(RIPInitialize(), 1u);
  RIPDestroyRS(RIPCreateRS());
  const int pooled = PooledRenderStates();
  EXPECT_GE(pooled, 1);
  RIPShutdown();
  EXPECT_EQ(PooledRenderStates(), pooled);
  RIPShutdown();
  EXPECT_EQ(PooledRenderStates(), 0);
  RIPDestroyRS(RIPCreateRS());  // stopped: freed at once
  EXPECT_EQ(PooledRenderStates(), 0);
  ASSERT_EQ(RIPInitialize(), 1u);
}

TEST_F(RenderStates, PoolKeepsTheFillModeItWasGiven) {
  _tag_RS* rs = RIPCreateRS();
  const CLR_COLORSPEC colors[2] = {};
  FILLMODE* linear = RIPCreateFillMode(kFillKindLinear, 4, 2, colors, nullptr, nullptr, nullptr, 30, 0, 0, 1,
                                       nullptr, nullptr, kFillFourConnected);
  ASSERT_NE(linear, nullptr);
  // Setting a fill mode answers the previous one, which the caller then has to destroy. The new
  // one now goes with the render state, so the test never destroys `linear` itself.
  EXPECT_EQ(RIPDestroyFillMode(RIPSetFillMode(rs, linear)), 1);
  RIPDestroyRS(rs);
  _tag_RS* next = RIPCreateRS();
  ASSERT_EQ(next, rs);
  EXPECT_EQ(next->fill_mode, linear);
  // The record came back with `linear` still attached, so reading it is valid. Its kind, angle 30
  // and two colours have gone back to none, 0 and 1.
  EXPECT_EQ(linear->kind, kFillKindNone);
  EXPECT_EQ(linear->angle, 0);
  EXPECT_EQ(linear->color_count, 1u);
  RIPDestroyRS(next);
}

TEST_F(RenderStates, AccessorsAnswerThePreviousValue) {
  _tag_RS* rs = RIPCreateRS();
  // 0x10024 is 65536 + 36, and only the 36 is kept.
  EXPECT_EQ(RIPSetROP(rs, 0x10024), uint32_t{kRopCopy});
  EXPECT_EQ(RIPGetROP(rs), 36u);
  EXPECT_EQ(RIPSetROP(rs, 38), uint32_t{kRopNone});  // no such code: refused
  EXPECT_EQ(RIPGetROP(rs), 36u);
  // Transparency is 255 minus opacity. The default opacity 255 reads as 0, setting 55 stores
  // opacity 200, and opacity 10 reads back as 245.
  EXPECT_EQ(RIPSetTransparency(rs, 55), 0);
  EXPECT_EQ(RIPGetOpacity(rs), 200);
  EXPECT_EQ(RIPSetOpacity(rs, 10), 200);
  EXPECT_EQ(RIPGetTransparency(rs), 245);
  EXPECT_EQ(RIPSetStretchMode(rs, kStretchBilinear), kStretchNearest);
  // A refused stretch mode answers the enum's zero value and leaves bilinear in place. A refused
  // render type, below, answers -1 instead.
  EXPECT_EQ(RIPSetStretchMode(rs, static_cast<STRETCHMODE>(9)), STRETCHMODE{});
  EXPECT_EQ(RIPGetStretchMode(rs), kStretchBilinear);
  EXPECT_EQ(RIPSetRenderType(rs, kRenderTypeFloydSteinberg), kRenderTypeOrdered);
  EXPECT_EQ(RIPSetRenderType(rs, static_cast<RENDERTYPE>(0)), -1);
  EXPECT_EQ(rs->render_type, kRenderTypeFloydSteinberg);
  EXPECT_EQ(RIPSetDitherIntensity(rs, 40), 100u);
  EXPECT_EQ(GetDitherIntensity(rs), 40u);
  SOFTBRUSH* const brush = reinterpret_cast<SOFTBRUSH*>(0x80);
  EXPECT_EQ(RIPSetSoftBrush(rs, brush), nullptr);
  // Setting null hands the brush back to the caller. It has to happen before the render state is
  // destroyed, as destruction releases a brush that is still set, and this address is made up.
  EXPECT_EQ(RIPSetSoftBrush(rs, nullptr), brush);

  CLR_COLORSPEC red{}, old{};
  red.model = kColorModelRgb;
  red.components.bytes[2] = 255;
  RIPSetBackgroundClr(&old, rs, &red);
  EXPECT_TRUE(IsRgb(old, 200, 0, 0));
  CLR_COLORSPEC got{};
  RIPGetBackgroundClr(&got, rs);
  EXPECT_EQ(got.components.bytes[2], 255);
  RIPSetOutlineClr(&old, rs, nullptr);  // only reads
  EXPECT_TRUE(IsRgb(old, 0, 255, 255));
  RIPSetOutlineClr(&old, nullptr, &red);  // no render state: the colour itself comes back
  EXPECT_EQ(std::memcmp(&old, &red, sizeof red), 0);
  RIPDestroyRS(rs);
}

TEST_F(RenderStates, DestroyingReleasesTheBrushes) {
  // Static, so that the lambdas can reach it without a capture; only a lambda without captures
  // converts to a plain function pointer.
  static std::atomic<int> released{0};
  SetBrushReleasers({[](SOFTBRUSH*) { ++released; }, [](EFFECTBRUSH*) { ++released; }});
  _tag_RS* rs = RIPCreateRS();
  // Neither address points to a brush. That works because the releasers set above only count and
  // never look at what they are given.
  RIPSetSoftBrush(rs, reinterpret_cast<SOFTBRUSH*>(0x10));
  rs->effect_brush = reinterpret_cast<EFFECTBRUSH*>(0x20);
  RIPDestroyRS(rs);
  EXPECT_EQ(released, 2);
  // The releasers outlast the render state, so they are cleared here to keep later tests from
  // counting through them.
  SetBrushReleasers({});
}

TEST_F(RenderStates, CreationWithoutMemory) {
  RIPShutdown();
  ASSERT_EQ(RIPInitialize(), 1u);  // an empty pool, so creation allocates
  // With 0 the very first allocation fails and creation answers null. With 1 the record is
  // allocated and the fill mode is not, and creation still succeeds, so a new render state can
  // have a null fill_mode.
  testing::FailAllocationsAfter(0);
  EXPECT_EQ(RIPCreateRS(), nullptr);
  testing::FailAllocationsAfter(1);
  _tag_RS* rs = RIPCreateRS();  // the record, but no fill mode
  // Switched off before the fatal check below, whose early return would otherwise leave
  // allocations failing for later tests.
  testing::StopFailingAllocations();
  ASSERT_NE(rs, nullptr);
  EXPECT_EQ(rs->fill_mode, nullptr);
  RIPDestroyRS(rs);
  rs = RIPCreateRS();  // pooled without a fill mode: it gets a new one
  ASSERT_NE(rs, nullptr);
  EXPECT_NE(rs->fill_mode, nullptr);
  RIPDestroyRS(rs);
}

// Without a start-up there is no pool: render states are made and freed one by one.
TEST(RenderStatesUnstarted, AreRefused) {
  // A plain TEST opens no start-up, and the fixture's tests close theirs, so none is open here.
  // Creation then answers null.
  EXPECT_EQ(RIPCreateRS(), nullptr);
  EXPECT_EQ(PooledRenderStates(), 0);
}

TEST_F(RenderStates, ThreadsShareThePool) {
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  // Eight threads holding two render states each can have 16 out at once, more than the ten slots,
  // so the pool can run both empty and full.
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&wrong, t] {
      for (int i = 0; i < 2000; ++i) {
        _tag_RS* a = RIPCreateRS();
        _tag_RS* b = RIPCreateRS();
        // Opacity is set to 0 to 7 before release, so a reused record that was not reset fails the
        // 255 check. Equal pointers would mean one record was handed out twice.
        if (!a || !b || a == b || a->opacity != 255 || !a->fill_mode || a->fill_mode->kind != kFillKindNone)
          ++wrong;
        RIPSetOpacity(a, static_cast<uint8_t>(t));
        RIPSetROP(b, kRopXor);
        RIPDestroyRS(a);
        RIPDestroyRS(b);
      }
    });
  }
  // The threads hold a reference to `wrong`, so they must all end before it is read or goes out of
  // scope.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
  // How many stay pooled depends on how the threads interleave, so only the upper limit is
  // certain.
  EXPECT_LE(PooledRenderStates(), 10);
}

}  // namespace
}  // namespace rip
