// Making and changing run-length encodings: from 1-bit images into masks, from soft masks
// into their own encodings (or, through a threshold, into masks), and back into 1-bit
// images.
#pragma once

#include <cstdint>

#include "rip/image.h"
#include "rip/mask.h"

namespace rip {

// Replaces *out by a new encoding of `rows` rows of `width` pixels: with an image, a
// soft-mask encoding (bytes, threshold 0) with one run a tile column naming its tile; without
// one, mask data with the given threshold and every pixel on. False (and null in *out) when
// memory runs out or the width is beyond 32,767.
bool CreateRLEMask(RLEMASK*& out, std::int32_t width, std::int32_t rows, _rimage* image,
                   std::uint8_t threshold);
// Every row one run of the class of `value` (0, 255 or partial), or with an image one run a
// tile column.
bool ResetRLEMaskRuns(RLEMASK& encoding, std::int32_t value, _rimage* image);
// A copy of an encoding with run arrays of its own; null when memory runs out.
RLEMASK* CopyRLEMask(const RLEMASK& from);
// Fresh data for a mask record: every pixel on.
bool ResetMaskData(RMASK& mask);

// The soft mask's encoding made anew from all its pixels, or from the rows and columns of
// `rect` (which needs an encoding already; null means the whole image).
bool EncodeImageRLEMask(_rimage* soft_mask);
bool EncodeImageRLEMaskRect(_rimage* soft_mask, const RRECT* rect);
// The mask encoders below work on a copy of the mask's data and put it in place only when
// every row was encoded: on failure the mask is as it was.
// Mask rows 0 up from the rows of `rect` (null: the whole image) of a 1-bit image.
bool EncodeImageIntoMask(RMASK* mask, _rimage* image, const RRECT* rect);
// The same from a soft mask: a pixel is on where it is at least `threshold`.
bool EncodeSoftMaskIntoMask(RMASK* mask, _rimage* soft_mask, std::uint8_t threshold, const RRECT* rect);
// Mask pixels of `dst` (null: as EncodeImageIntoMask) from the pixels of `src` (null: the
// whole image) of a 1-bit image.
bool EncodeBWRectIntoMask(RMASK* mask, _rimage* image, const RRECT* dst, const RRECT* src);

// The part `rect` (null: all) of the mask into the 1-bit image from its origin, the bits to
// the right of the part cleared.
bool DecodeMaskToBWImage(const RMASK* mask, const RRECT* rect, _rimage* image);

// The smallest rectangle holding every pixel of nonzero value; false, and {0, 0, -1, 0}, when
// there is none.
bool GetEncodedMaskBBox(RRECT& out, const RLEMASK& encoding);
bool GetMaskRecordBBox(RRECT* out, const RMASK* mask);

// A mask record of that size without data; null when memory runs out.
RMASK* AllocMask(std::int32_t width, std::int32_t height);
void FreeMaskData(RMASK& mask);
// Frees the image's encoding and clears its field.
void FreeImageRLEMask(_rimage* image);

}  // namespace rip
