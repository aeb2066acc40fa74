/* Row callbacks: how the row compositor hands the pixels of a rectangle to its caller. */
#ifndef RIP_ROWS_H
#define RIP_ROWS_H

#include "rip/forward.h"
#include "rip/types.h"

RIP_BEGIN_DECLS

/* Called once before the first row with the clipped rectangle; 0 stops with failure. */
typedef int32_t (*RIPRowBeginFn)(void* ctx, const RRECT* rect);
/* Called after every row, and once at the end of a run (also after a failure); the answer
 * is not read. */
typedef void (*RIPRowStepFn)(void* ctx);
/* Works on `count` pixels from device pixel (x, y). `coverage` holds one byte a pixel
 * (0 untouched, 255 full), or is null for full coverage. 0 stops with failure. */
typedef int32_t (*RIPRowFn)(void* ctx, int32_t x, int32_t y, int32_t count, const uint8_t* coverage);

/* The caller's callbacks. Rows come bottom row first; segments that no coverage source
 * marks empty are handed to DoRow. Only DoRow must be given. */
struct ROWCALLBACKS {
  void* ctx; /* the first argument of every callback */
  RIPRowBeginFn Begin;
  RIPRowStepFn NextRow; /* null selects whole-rectangle work when nothing is to be merged */
  RIPRowFn DoRow;
  RIPRowStepFn End;
};

RIP_END_DECLS

#endif /* RIP_ROWS_H */
