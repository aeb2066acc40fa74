// Fill-mode records: what each kind stores, what it keeps, and the colour accessors.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "rip/fill.h"
#include "support/color_specs.h"
#include "support/handles.h"
#include "support/library_start.h"

namespace {

using FillPtr = rip::test::FillModeHandle;

CLR_COLORSPEC Gray(uint8_t value) { return rip::test::Spec(kColorModelGray, value); }

// Creates a record with one step, no tolerances and zeros for angle, centre and kind value. The
// result is null when creation is refused, so callers that go on to use it check it first.
FillPtr Make(FILLKIND kind, uint32_t count, const CLR_COLORSPEC* colors,
             const uint32_t* positions = nullptr) {
  return FillPtr(RIPCreateFillMode(kind, 1, count, colors, positions, nullptr, nullptr, 0, 0, 0, 0, nullptr,
                                   nullptr, kFillFourConnected));
}

// Passes two steps and no colours, so only the kind and its own settings vary between calls.
int32_t Change(FILLMODE* f, FILLKIND kind, int32_t angle, int32_t cx, int32_t cy, uint32_t kind_value,
               _rimage* image) {
  return RIPChangeFillMode(f, kind, 2, 0, nullptr, nullptr, nullptr, nullptr, angle, cx, cy, kind_value,
                           image, nullptr, kFillFourConnected);
}

using FillMode = rip::test::StartedTest;

TEST_F(FillMode, EachKindStoresItsOwnSettings) {
  // A made-up address that is only stored and compared; nothing may read through it.
  _rimage* const pattern = reinterpret_cast<_rimage*>(0x100);
  struct Case {
    FILLKIND kind;
    int32_t angle, cx, cy;
    uint32_t kind_value;
    bool image;
  };
  // What a change to each kind from a record of zeros leaves, asked with angle 45, centre
  // (150, -150), kind value 7 and an image.
  const Case cases[] = {
      {kFillKindNone, 0, 0, 0, 0, false},           {kFillKindSolid, 0, 0, 0, 0, false},
      {kFillKindLinear, 45, 0, 0, 7, false},        {kFillKindRadial, 0, 100, -100, 7, false},
      {kFillKindRectEdges, 0, 100, -100, 7, false}, {kFillKindRectCentred, 0, 100, -100, 7, false},
      {kFillKindConical, 45, 100, -100, 0, false},  {kFillKindImage, 0, 0, 0, 0, true},
      {kFillKindCallbackImage, 0, 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    // Each case begins with a new record, so a value found afterwards can only come from this one
    // change.
    FillPtr f = Make(kFillKindNone, 0, nullptr);
    ASSERT_TRUE(f);
    // The offsets 150 and -150 are stored as 100 and -100 by the kinds that keep a centre, which
    // shows the limit on each side.
    ASSERT_EQ(Change(f.get(), c.kind, 45, 150, -150, 7, pattern), 1);
    EXPECT_EQ(f->kind, c.kind);
    EXPECT_EQ(f->angle, c.angle) << c.kind;
    EXPECT_EQ(f->center_x_offset, c.cx) << c.kind;
    EXPECT_EQ(f->center_y_offset, c.cy) << c.kind;
    EXPECT_EQ(f->kind_value, c.kind_value) << c.kind;
    EXPECT_EQ(f->image, c.image ? pattern : nullptr) << c.kind;
    EXPECT_EQ(f->steps, 2u);
  }
  // A change of kind keeps what the new kind does not read.
  FillPtr f = Make(kFillKindLinear, 0, nullptr);
  ASSERT_EQ(Change(f.get(), kFillKindLinear, 30, 0, 0, 5, nullptr), 1);
  // A solid fill reads neither angle nor kind value, so 99 and 9 are dropped and the 30 and 5 of
  // the linear fill remain.
  ASSERT_EQ(Change(f.get(), kFillKindSolid, 99, 9, 9, 9, nullptr), 1);
  EXPECT_EQ(f->angle, 30);
  EXPECT_EQ(f->kind_value, 5u);
}

TEST_F(FillMode, ColoursAndPositions) {
  const CLR_COLORSPEC colors[3] = {Gray(10), Gray(20), Gray(30)};
  FillPtr f = Make(kFillKindLinear, 3, colors);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->midpoint, 50u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(RIPGetFillColorPos(f.get(), i), i);  // none given: 0, 1, 2
  // Neither tolerance was given, so both hold the same default, an RGB colour.
  EXPECT_EQ(std::memcmp(&f->lower_tolerance, &f->upper_tolerance, sizeof(CLR_COLORSPEC)), 0);
  EXPECT_EQ(f->lower_tolerance.model, kColorModelRgb);

  const uint32_t positions[2] = {0, 255};
  FillPtr given = Make(kFillKindLinear, 2, colors, positions);
  EXPECT_EQ(RIPGetFillColorPos(given.get(), 1), 255);
  // The new position comes before the index, and the answer is the position replaced. Index 2 is
  // one past the two colours, so the later set and get both answer -1.
  EXPECT_EQ(RIPSetFillColorPos(given.get(), 128, 1), 255);
  EXPECT_EQ(RIPGetFillColorPos(given.get(), 1), 128);
  EXPECT_EQ(RIPSetFillColorPos(given.get(), 1, 2), -1);
  EXPECT_EQ(RIPGetFillColorPos(given.get(), 2), -1);

  CLR_COLORSPEC old{}, got{};
  // The replaced colour goes to the first argument: grey 30 comes out of index 2 and grey 10 takes
  // its place.
  RIPSetFillColor(&old, f.get(), &colors[0], 2);
  EXPECT_EQ(old.components.bytes[0], 30);
  RIPGetFillColor(&got, f.get(), 2);
  EXPECT_EQ(got.components.bytes[0], 10);

  // Refused: the old colour says so (model 0, bytes 4 to 7 cleared) and keeps its components.
  old = Gray(77);
  old.reserved = 3;
  old.rgb48_blue = 4;
  RIPSetFillColor(&old, f.get(), &colors[0], 3);
  EXPECT_EQ(old.model, kColorModelNone);
  EXPECT_EQ(old.format, kColorSpecFormat);
  EXPECT_EQ(old.reserved, 0);
  EXPECT_EQ(old.rgb48_blue, 0);
  EXPECT_EQ(old.components.bytes[0], 77);

  // Answers the previous midpoint and limits the new one to 0 to 100: -5 is stored as 0 and 130 as
  // 100.
  EXPECT_EQ(RIPSetFillMidpoint(f.get(), -5), 50);
  EXPECT_EQ(f->midpoint, 0u);
  EXPECT_EQ(RIPSetFillMidpoint(f.get(), 130), 0);
  EXPECT_EQ(f->midpoint, 100u);
  // Without a record the answer is 50, the same as the midpoint of a new record.
  EXPECT_EQ(RIPSetFillMidpoint(nullptr, 10), 50);
}

// A negative index is refused, never written before the array; a null colour array gives
// zeroed colours.
TEST_F(FillMode, IndicesAreCheckedAsUnsigned) {
  const CLR_COLORSPEC colors[2] = {Gray(1), Gray(2)};
  FillPtr f = Make(kFillKindSolid, 2, colors);
  // A copy of the whole record lets one comparison show that none of the three refused calls
  // changed a field.
  const FILLMODE before = *f;
  CLR_COLORSPEC old{};
  // Read as an unsigned 32-bit number, -1 is 4294967295, so one comparison with the colour count
  // refuses it too.
  RIPSetFillColor(&old, f.get(), &colors[1], -1);
  EXPECT_EQ(RIPSetFillColorPos(f.get(), 9, -1), -1);
  EXPECT_EQ(RIPGetFillColorPos(f.get(), -1), -1);
  EXPECT_EQ(std::memcmp(&before, f.get(), sizeof(FILLMODE)), 0);

  FillPtr zeroed = Make(kFillKindLinear, 0, colors);
  // Raises the count from 0 to 4 with a null colour array, and all four entries must then read as
  // zero.
  ASSERT_EQ(RIPChangeFillMode(zeroed.get(), kFillKindLinear, 1, 4, nullptr, nullptr, nullptr, nullptr, 0, 0,
                              0, 0, nullptr, nullptr, kFillFourConnected),
            1);
  const CLR_COLORSPEC none{};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(std::memcmp(&zeroed->colors[i], &none, sizeof none), 0) << i;
}

TEST_F(FillMode, LimitsAndDuplicates) {
  // The limit itself is accepted, as the full record below shows; one more is refused. The kinds 0
  // and 11 are refused as well.
  EXPECT_EQ(Make(kFillKindLinear, RIP_FILL_MAX_COLORS + 1, nullptr), nullptr);
  EXPECT_EQ(Make(static_cast<FILLKIND>(0), 0, nullptr), nullptr);
  EXPECT_EQ(Make(static_cast<FILLKIND>(11), 0, nullptr), nullptr);
  FillPtr full = Make(kFillKindLinear, RIP_FILL_MAX_COLORS, nullptr);
  ASSERT_TRUE(full);
  const FILLMODE before = *full;
  // The kind and step count are valid here, so only the colour count can cause the refusal. The
  // record must stay whole, which means the check has to come before the first write.
  EXPECT_EQ(RIPChangeFillMode(full.get(), kFillKindSolid, 1, RIP_FILL_MAX_COLORS + 1, nullptr, nullptr,
                              nullptr, nullptr, 0, 0, 0, 0, nullptr, nullptr, kFillFourConnected),
            0);
  EXPECT_EQ(std::memcmp(&before, full.get(), sizeof(FILLMODE)), 0);

  const CLR_COLORSPEC tolerance = Gray(9);
  const CLR_COLORSPEC colors[2] = {Gray(1), Gray(2)};
  FillPtr radial(RIPCreateFillMode(kFillKindRadial, 6, 2, colors, nullptr, &tolerance, nullptr, 0, 20, -30, 4,
                                   nullptr, nullptr, kFillEightConnected));
  // Creation takes no midpoint, so it is set afterwards to 70; left at 50, a copy that merely used
  // the default would pass.
  RIPSetFillMidpoint(radial.get(), 70);
  int user_value = 0;
  // The duplicate carries the same pointer, not a copy of the int it points to, so both records
  // refer to one caller-owned value.
  radial->user_data = &user_value;
  FillPtr copy(RIPDuplicateFillMode(radial.get()));
  ASSERT_TRUE(copy);
  EXPECT_EQ(std::memcmp(radial.get(), copy.get(), sizeof(FILLMODE)), 0);
  EXPECT_EQ(copy->midpoint, 70u);
  EXPECT_EQ(copy->user_data, &user_value);
  EXPECT_EQ(RIPDuplicateFillMode(nullptr), nullptr);
  // Destroying null counts as success, whereas duplicating null gives null.
  EXPECT_EQ(RIPDestroyFillMode(nullptr), 1);
}

}  // namespace
