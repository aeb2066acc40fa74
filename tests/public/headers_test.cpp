// The public headers as a host compiled in C++ sees them, and as the C side lays them out.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <vector>

#include "rip/rip.h"

// Pins down the binary layout and the code values that rip/rip.h gives its hosts. One test calls
// the C translation unit through this declaration and compares its digest with one built here from
// the same list of sizes and offsets, so a disagreement between the two compilers shows up as two
// unequal integers. The tests after it look at the C++ view alone: field order through
// ExpectAscending, then exact offsets, pointer widths, array lengths, enum widths and bit fields.
// The extern "C" linkage lets the call find the unmangled C symbol. The tests share no state and
// can run in any order.
extern "C" int rip_headers_c_compiled(void);

namespace {

// The same digest as headers_c.c, taken by the C++ compiler.
int CppLayoutDigest() {
  // Order and length must match the terms array in headers_c.c entry for entry, because the index
  // becomes the weight; a record added on one side needs the same entry at the same place on the
  // other. The last three terms are enum types, whose size C and C++ may choose differently. If C
  // made NODETYPE 4 bytes where C++ has 1, its weight of 34 would move the digest by 3 * 34 = 102.
  const size_t terms[] = {
      sizeof(RRECT),
      sizeof(POINT),
      sizeof(DPOINT),
      sizeof(DRECT),
      sizeof(MATRIX),
      sizeof(CLR_HSB),
      sizeof(CLR_COLORSPEC),
      sizeof(RPALETTE),
      offsetof(RPALETTE, entries),
      sizeof(PALETTEIMAGENODE),
      sizeof(PALETTESOURCE),
      offsetof(PALETTESOURCE, weighting_list),
      sizeof(_rimage),
      offsetof(_rimage, max_value),
      sizeof(_tag_RS),
      offsetof(_tag_RS, color_info),
      sizeof(FILLMODE),
      offsetof(FILLMODE, callback),
      sizeof(RMASK),
      sizeof(RLEMASK),
      offsetof(RLEMASK, row_data),
      sizeof(RLEROW),
      sizeof(RLERUN),
      sizeof(TILEGATE),
      sizeof(TILE),
      offsetof(TILE, gate),
      sizeof(TILEREGION),
      offsetof(TILEREGION, error),
      sizeof(ROWCALLBACKS),
      sizeof(PROGRESSSCOPE),
      sizeof(MTTASKFNDATA),
      sizeof(_RDISPLAY),
      offsetof(_RDISPLAY, windows_dither),
      sizeof(NODETYPE),
      sizeof(ROPCODE),
      sizeof(COLORMODEL),
  };
  size_t digest = 0;
  // Weights start at 1, since a weight of 0 would drop the first record from the sum. The weight
  // also makes order count: sizes 4 and 8 give 1*4 + 2*8 = 20, but swapped they give 1*8 + 2*4 =
  // 16.
  for (size_t i = 0; i < std::size(terms); ++i) digest += (i + 1) * terms[i];
  // Narrowed in the same way as the C function's return value, so both sides stay comparable.
  return static_cast<int>(digest);
}

// A failure shows two sums and names no record. To find the culprit, compare the terms of both
// arrays one by one.
TEST(PublicHeaders, CAndCppLayTheRecordsOutAlike) { EXPECT_EQ(rip_headers_c_compiled(), CppLayoutDigest()); }

// Offsets listed in the order the fields must come; each must lie past the one before.
void ExpectAscending(const char* record, std::initializer_list<size_t> offsets) {
  // Copied to a vector because an initializer_list has no index operator.
  std::vector<size_t> list(offsets);
  // Starts at 1 so that each offset has a predecessor; a list of one entry checks nothing. The
  // comparison is strict, so two fields sharing an offset fail as well. Offsets 0, 8, 4 fail with
  // "field 2", the zero-based place of the later field. EXPECT lets the loop go on, so one run
  // reports each misplaced pair.
  for (size_t i = 1; i < list.size(); ++i) EXPECT_LT(list[i - 1], list[i]) << record << ", field " << i;
}

// Only relative order is tested here, so padding and pointer width may differ between targets. A
// new field placed between two listed ones also passes; add it to the list to have its place
// checked.
TEST(PublicHeaders, FieldsComeInTheSharedOrder) {
  ExpectAscending("_rimage", {offsetof(_rimage, type),
                              offsetof(_rimage, compression_type),
                              offsetof(_rimage, width),
                              offsetof(_rimage, height),
                              offsetof(_rimage, planes),
                              offsetof(_rimage, bits_per_plane),
                              offsetof(_rimage, bytes_per_line),
                              offsetof(_rimage, data_size),
                              offsetof(_rimage, compression_buffer_size),
                              offsetof(_rimage, horizontal_resolution),
                              offsetof(_rimage, vertical_resolution),
                              offsetof(_rimage, palette),
                              offsetof(_rimage, tile_columns),
                              offsetof(_rimage, tile_rows),
                              offsetof(_rimage, tile_width),
                              offsetof(_rimage, tile_height),
                              offsetof(_rimage, tiles),
                              offsetof(_rimage, start_buffer),
                              offsetof(_rimage, clip_rect),
                              offsetof(_rimage, alpha),
                              offsetof(_rimage, alpha_rect),
                              offsetof(_rimage, mask),
                              offsetof(_rimage, mask_rect),
                              offsetof(_rimage, flags),
                              offsetof(_rimage, rle_mask),
                              offsetof(_rimage, memory_type),
                              offsetof(_rimage, min_value),
                              offsetof(_rimage, max_value)});
  // The callback comes before its data here, as in MTTASKFNDATA. That antialias_mode comes
  // directly after rop is a stricter rule with a test of its own below.
  ExpectAscending("_tag_RS", {offsetof(_tag_RS, soft_brush),
                              offsetof(_tag_RS, effect_brush),
                              offsetof(_tag_RS, background_color),
                              offsetof(_tag_RS, outline_color),
                              offsetof(_tag_RS, render_type),
                              offsetof(_tag_RS, stretch_mode),
                              offsetof(_tag_RS, rop),
                              offsetof(_tag_RS, antialias_mode),
                              offsetof(_tag_RS, opacity),
                              offsetof(_tag_RS, fill_mode),
                              offsetof(_tag_RS, current_position),
                              offsetof(_tag_RS, logical_extent_x),
                              offsetof(_tag_RS, logical_extent_y),
                              offsetof(_tag_RS, device_extent_x),
                              offsetof(_tag_RS, device_extent_y),
                              offsetof(_tag_RS, axis_mode_x),
                              offsetof(_tag_RS, axis_mode_y),
                              offsetof(_tag_RS, logical_per_device_x),
                              offsetof(_tag_RS, logical_per_device_y),
                              offsetof(_tag_RS, device_per_logical_x),
                              offsetof(_tag_RS, device_per_logical_y),
                              offsetof(_tag_RS, logical_origin),
                              offsetof(_tag_RS, device_origin),
                              offsetof(_tag_RS, progress),
                              offsetof(_tag_RS, progress_data),
                              offsetof(_tag_RS, run_scan),
                              offsetof(_tag_RS, dither_intensity),
                              offsetof(_tag_RS, cmyk_to_rgb_mode),
                              offsetof(_tag_RS, color_info)});
  // Here user_data comes before callback, the reverse of progress and progress_data in _tag_RS.
  ExpectAscending(
      "FILLMODE",
      {offsetof(FILLMODE, kind), offsetof(FILLMODE, steps), offsetof(FILLMODE, kind_value),
       offsetof(FILLMODE, center_x_offset), offsetof(FILLMODE, center_y_offset), offsetof(FILLMODE, angle),
       offsetof(FILLMODE, midpoint), offsetof(FILLMODE, lower_tolerance), offsetof(FILLMODE, upper_tolerance),
       offsetof(FILLMODE, image), offsetof(FILLMODE, connectivity), offsetof(FILLMODE, color_count),
       offsetof(FILLMODE, colors), offsetof(FILLMODE, positions), offsetof(FILLMODE, user_data),
       offsetof(FILLMODE, callback)});
  ExpectAscending("RPALETTE",
                  {offsetof(RPALETTE, type), offsetof(RPALETTE, count), offsetof(RPALETTE, lookup_kind),
                   offsetof(RPALETTE, lookup), offsetof(RPALETTE, entries)});
  ExpectAscending("PALETTESOURCE",
                  {offsetof(PALETTESOURCE, pixel_count), offsetof(PALETTESOURCE, block_width),
                   offsetof(PALETTESOURCE, block_height), offsetof(PALETTESOURCE, block_stride),
                   offsetof(PALETTESOURCE, solid), offsetof(PALETTESOURCE, solid_count),
                   offsetof(PALETTESOURCE, solid_red), offsetof(PALETTESOURCE, solid_green),
                   offsetof(PALETTESOURCE, solid_blue), offsetof(PALETTESOURCE, Begin),
                   offsetof(PALETTESOURCE, Next), offsetof(PALETTESOURCE, End),
                   offsetof(PALETTESOURCE, user_data), offsetof(PALETTESOURCE, weighting_list)});
  ExpectAscending("RMASK", {offsetof(RMASK, width), offsetof(RMASK, height), offsetof(RMASK, data)});
  // The row count comes before the width, whereas RMASK puts width first, so the two cannot be
  // read through one another.
  ExpectAscending("RLEMASK", {offsetof(RLEMASK, kind), offsetof(RLEMASK, rows), offsetof(RLEMASK, width),
                              offsetof(RLEMASK, threshold), offsetof(RLEMASK, row_data)});
  ExpectAscending("RLEROW", {offsetof(RLEROW, runs), offsetof(RLEROW, covered), offsetof(RLEROW, count),
                             offsetof(RLEROW, capacity)});
  ExpectAscending("RLERUN", {offsetof(RLERUN, value), offsetof(RLERUN, length), offsetof(RLERUN, source),
                             offsetof(RLERUN, offset)});
  ExpectAscending(
      "TILE", {offsetof(TILE, block), offsetof(TILE, data), offsetof(TILE, rect), offsetof(TILE, lock_count),
               offsetof(TILE, bytes_per_row), offsetof(TILE, image_type), offsetof(TILE, unlock_event),
               offsetof(TILE, unlock_waiters), offsetof(TILE, gate)});
  ExpectAscending("TILEGATE", {offsetof(TILEGATE, busy), offsetof(TILEGATE, lock_object),
                               offsetof(TILEGATE, event), offsetof(TILEGATE, waiters)});
  // The bounds run first_column, last_row, last_column, first_row. Sorting them into a tidier
  // order breaks the layout: with first_row moved up behind first_column, its offset falls below
  // that of last_column and the check fails at field 5.
  ExpectAscending(
      "TILEREGION",
      {offsetof(TILEREGION, image), offsetof(TILEREGION, region), offsetof(TILEREGION, first_column),
       offsetof(TILEREGION, last_row), offsetof(TILEREGION, last_column), offsetof(TILEREGION, first_row),
       offsetof(TILEREGION, current_column), offsetof(TILEREGION, current_row), offsetof(TILEREGION, group),
       offsetof(TILEREGION, tile), offsetof(TILEREGION, row_first_tile),
       offsetof(TILEREGION, tiles_per_group), offsetof(TILEREGION, column_group),
       offsetof(TILEREGION, column_index), offsetof(TILEREGION, lock_mode),
       offsetof(TILEREGION, partial_lock_mode), offsetof(TILEREGION, group_lock_failed),
       offsetof(TILEREGION, order), offsetof(TILEREGION, error)});
  // The context pointer leads the record, ahead of the functions, unlike the records that keep
  // user data behind or between their callbacks.
  ExpectAscending("ROWCALLBACKS", {offsetof(ROWCALLBACKS, ctx), offsetof(ROWCALLBACKS, Begin),
                                   offsetof(ROWCALLBACKS, NextRow), offsetof(ROWCALLBACKS, DoRow),
                                   offsetof(ROWCALLBACKS, End)});
  // Saved data comes before the saved callback, again the reverse of the live pair in _tag_RS.
  ExpectAscending("PROGRESSSCOPE",
                  {offsetof(PROGRESSSCOPE, base), offsetof(PROGRESSSCOPE, span),
                   offsetof(PROGRESSSCOPE, total), offsetof(PROGRESSSCOPE, steps),
                   offsetof(PROGRESSSCOPE, saved_data), offsetof(PROGRESSSCOPE, saved_callback)});
  ExpectAscending("MTTASKFNDATA", {offsetof(MTTASKFNDATA, task), offsetof(MTTASKFNDATA, task_count),
                                   offsetof(MTTASKFNDATA, task_index), offsetof(MTTASKFNDATA, progress),
                                   offsetof(MTTASKFNDATA, progress_data), offsetof(MTTASKFNDATA, user_data)});
  ExpectAscending("_RDISPLAY", {offsetof(_RDISPLAY, horizontal_size),
                                offsetof(_RDISPLAY, vertical_size),
                                offsetof(_RDISPLAY, horizontal_resolution),
                                offsetof(_RDISPLAY, vertical_resolution),
                                offsetof(_RDISPLAY, bits_per_pixel),
                                offsetof(_RDISPLAY, planes),
                                offsetof(_RDISPLAY, depth),
                                offsetof(_RDISPLAY, color_count),
                                offsetof(_RDISPLAY, channel_coloring),
                                offsetof(_RDISPLAY, checkerboard_square),
                                offsetof(_RDISPLAY, palette),
                                offsetof(_RDISPLAY, device_palette),
                                offsetof(_RDISPLAY, background),
                                offsetof(_RDISPLAY, dither_render_mode),
                                offsetof(_RDISPLAY, checkerboard_first),
                                offsetof(_RDISPLAY, checkerboard_second),
                                offsetof(_RDISPLAY, channel_mask),
                                offsetof(_RDISPLAY, palette_owned),
                                offsetof(_RDISPLAY, device_palette_owned),
                                offsetof(_RDISPLAY, windows_dither)});
  ExpectAscending("RRECT", {offsetof(RRECT, left), offsetof(RRECT, top), offsetof(RRECT, right),
                            offsetof(RRECT, bottom)});
  ExpectAscending("DRECT", {offsetof(DRECT, left), offsetof(DRECT, top), offsetof(DRECT, right),
                            offsetof(DRECT, bottom)});
}

// The colour specification is exchanged byte for byte with the colour layer.
TEST(PublicHeaders, ColorSpecKeepsItsByteLayout) {
  // Exact offsets are needed for a byte exchange; an ascending check would still pass if padding
  // pushed a field along. With rgb48_blue at 6 and components at 8, the blue value has two bytes
  // at most.
  EXPECT_EQ(offsetof(CLR_COLORSPEC, model), 0u);
  EXPECT_EQ(offsetof(CLR_COLORSPEC, format), 2u);
  EXPECT_EQ(offsetof(CLR_COLORSPEC, rgb48_blue), 6u);
  EXPECT_EQ(offsetof(CLR_COLORSPEC, components), 8u);
  // Hue has bytes 0 and 1, and saturation has byte 2 alone, because brightness starts at 3.
  EXPECT_EQ(offsetof(CLR_HSB, hue), 0u);
  EXPECT_EQ(offsetof(CLR_HSB, saturation), 2u);
  EXPECT_EQ(offsetof(CLR_HSB, brightness), 3u);
  // Also the stride of an array of this type, as sizeof includes any tail padding.
  EXPECT_EQ(sizeof(CLR_COMPONENTS), 4u);
}

// Hosts find the anti-aliasing word as the 32-bit word right after the raster operation.
TEST(PublicHeaders, AntialiasWordFollowsTheRasterOperation) {
  // The distance is a full 32-bit word, not sizeof(ROPCODE), which is 2. With rop at offset 24,
  // the anti-aliasing word must start at 28.
  EXPECT_EQ(offsetof(_tag_RS, antialias_mode), offsetof(_tag_RS, rop) + sizeof(uint32_t));
}

// Catches a field declared as int or long where long stays 32 bits on a 64-bit target, which would
// cut an address in half. Only size is compared, so an integer type of pointer width passes.
TEST(PublicHeaders, FieldsThatCarryAnAddressArePointerSized) {
  EXPECT_EQ(sizeof(_tag_RS::progress_data), sizeof(void*));
  EXPECT_EQ(sizeof(PROGRESSSCOPE::saved_data), sizeof(void*));
  EXPECT_EQ(sizeof(MTTASKFNDATA::progress_data), sizeof(void*));
  EXPECT_EQ(sizeof(MTTASKFNDATA::user_data), sizeof(void*));
  EXPECT_EQ(sizeof(FILLMODE::user_data), sizeof(void*));
  EXPECT_EQ(sizeof(PALETTESOURCE::user_data), sizeof(void*));
  EXPECT_EQ(sizeof(PALETTESOURCE::Next), sizeof(void*));
}

TEST(PublicHeaders, FillModeHoldsAllItsColours) {
  // Both arrays need the same length so that a colour and its position can share an index, 0 to
  // 255. The order test would not notice a changed length.
  EXPECT_EQ(std::size(FILLMODE{}.colors), 256u);
  EXPECT_EQ(std::size(FILLMODE{}.positions), 256u);
}

// Codes stored in records keep the width of their field.
TEST(PublicHeaders, CodesHaveTheWidthOfTheirFields) {
  // Comparing types rather than sizes also catches a change of sign: int16_t and uint16_t are
  // equally wide but not the same type. A mismatch stops the build instead of failing at run time.
  static_assert(std::is_same_v<std::underlying_type_t<ROPCODE>, uint16_t>);
  static_assert(std::is_same_v<std::underlying_type_t<COLORMODEL>, uint16_t>);
  static_assert(std::is_same_v<std::underlying_type_t<PALETTETYPE>, uint16_t>);
  static_assert(std::is_same_v<std::underlying_type_t<PALETTELOOKUPKIND>, uint16_t>);
  static_assert(std::is_same_v<std::underlying_type_t<RLERUNVALUE>, uint16_t>);
  static_assert(std::is_same_v<std::underlying_type_t<NODETYPE>, uint8_t>);
  static_assert(std::is_same_v<std::underlying_type_t<BLITMODE>, uint32_t>);
  static_assert(std::is_same_v<std::underlying_type_t<TILELOCKMODE>, uint32_t>);
  static_assert(std::is_same_v<std::underlying_type_t<RENDERTYPE>, uint32_t>);
  static_assert(std::is_same_v<std::underlying_type_t<FILLKIND>, uint32_t>);
  // The one signed type in this group.
  static_assert(std::is_same_v<std::underlying_type_t<IMAGETYPE>, int32_t>);
  SUCCEED();
}

// The parts of a blit mode word never overlap, and a channel survives a round trip.
TEST(PublicHeaders, BlitModeFieldsAreDisjoint) {
  // The channel mask is stored unshifted, so it is moved to both of its places here. The two
  // Coverage codes stay out of the list, since they are unions of bits already in it and would
  // count as overlaps.
  const uint32_t fields[] = {kBlitRopMask,
                             kBlitUseSourceMask,
                             kBlitUseSourceAlpha,
                             kBlitIgnoreDestinationMask,
                             kBlitIgnoreDestinationAlpha,
                             kBlitSourceAlphaToResampler,
                             uint32_t{kBlitChannelFieldMask} << kBlitDestinationChannelShift,
                             uint32_t{kBlitChannelFieldMask} << kBlitSourceChannelShift};
  uint32_t seen = 0;
  for (uint32_t field : fields) {
    // Bits claimed so far must not occur in the next field. If 0x0F were followed by 0x18, the
    // shared bit 0x08 would fail and the message would show 18 in hex.
    EXPECT_EQ(seen & field, 0u) << std::hex << field;
    seen |= field;
  }
  EXPECT_EQ(uint32_t{kBlitUseSourceCoverage}, uint32_t{kBlitUseSourceMask} | kBlitUseSourceAlpha);
  EXPECT_EQ(uint32_t{kBlitIgnoreDestinationCoverage},
            uint32_t{kBlitIgnoreDestinationMask} | kBlitIgnoreDestinationAlpha);

  // Different channel numbers, 3 and 15, make a mix-up of the two shifts visible. Getting 15 back
  // also requires the channel mask to cover the low four bits.
  const uint32_t mode = uint32_t{kRopChannel2} | kBlitIgnoreDestinationCoverage |
                        (3u << kBlitDestinationChannelShift) | (15u << kBlitSourceChannelShift);
  EXPECT_EQ(mode & kBlitRopMask, uint32_t{kRopChannel2});
  EXPECT_EQ((mode >> kBlitDestinationChannelShift) & kBlitChannelFieldMask, 3u);
  EXPECT_EQ((mode >> kBlitSourceChannelShift) & kBlitChannelFieldMask, 15u);
}

TEST(PublicHeaders, LockModesAreMadeOfTheirBits) {
  // Exact equality means a combined mode carries no bit beyond its parts, so testing a single bit
  // such as kLockWrite gives the right answer on it.
  EXPECT_EQ(uint32_t{kLockReadWrite}, uint32_t{kLockRead} | kLockWrite);
  EXPECT_EQ(uint32_t{kLockColorSpecRead}, uint32_t{kLockColorSpec} | kLockRead);
  EXPECT_EQ(uint32_t{kLockColorSpecWriteOnly}, uint32_t{kLockColorSpec} | kLockWrite);
  // Despite the short name, this mode includes the read bit; kLockColorSpecWriteOnly is the one
  // without it.
  EXPECT_EQ(uint32_t{kLockColorSpecWrite}, uint32_t{kLockColorSpec} | kLockReadWrite);
}

TEST(PublicHeaders, NodeKindsLiveInTheTopTwoBits) {
  const NODETYPE kinds[] = {kNodeMoveTo, kNodeLineTo, kNodeSkip, kNodeBezierTo};
  for (int kind = 0; kind < 4; ++kind) {
    // No kind has a bit outside the mask, which leaves the remaining bits of the byte free for
    // other use. With a shift of 6, kind 3 would be 3 << 6 = 192, and shifting it back gives 3.
    EXPECT_EQ(kinds[kind] & kNodeKindMask, kinds[kind]);
    EXPECT_EQ(kinds[kind] >> kNodeKindShift, kind);
  }
}

}  // namespace
