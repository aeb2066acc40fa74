// The row stages of the transparency blit. Their context is the blit's STRETCHBLITCONTEXT,
// whose cursor's four current tiles (source, destination and the two transparency images) the
// blit sets before each run of the row iterator, with the source and destination
// sub-rectangles.
//
// Per segment: the source is read (converted into the working type where the pipeline
// converts), the destination is brought into the working type, the code's kernel turns a
// copy of the destination into X, and the compositing core lays the source over the
// destination: S is blended toward X by the destination's transparency a (over an empty
// destination the source stays itself), laid over with the source transparency as weight,
// and a becomes the combined opacity.
#pragma once

#include <cstdint>

#include "rip/types.h"

namespace rip {

// Rows at the tiles' left edges for `rect`; the working rows and the second-source buffer
// are made at the first Begin of a call and kept as long as the context.
std::int32_t BeginTransRows(void* ctx, const RRECT* rect);
void NextTransRow(void* ctx);
std::int32_t BlitTransRow(void* ctx, std::int32_t x, std::int32_t y, std::int32_t count,
                          const std::uint8_t* coverage);
void EndTransRows(void* ctx);
// Channel mode: the code writes the source channel into a copy of the destination pixels,
// which is then laid over the destination.
std::int32_t BlitTransChannelRow(void* ctx, std::int32_t x, std::int32_t y, std::int32_t count,
                                 const std::uint8_t* coverage);

// The plain copy without coverage, masks or conversion: whole rectangles at once, the
// transparency set to 255 or copied from the source transparency.
std::int32_t BeginTransCopy(void* ctx, const RRECT* rect);
std::int32_t BeginTransCopyMasked(void* ctx, const RRECT* rect);
std::int32_t TransCopyWholeRect(void* ctx, std::int32_t x, std::int32_t y, std::int32_t count,
                                const std::uint8_t* coverage);
std::int32_t TransCopyWholeRectMasked(void* ctx, std::int32_t x, std::int32_t y, std::int32_t count,
                                      const std::uint8_t* coverage);

}  // namespace rip
