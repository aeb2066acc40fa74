/* Starting and stopping the library, and its plain memory copy and fill. */
#ifndef RIP_LIBRARY_H
#define RIP_LIBRARY_H

#include "rip/export.h"
#include "rip/forward.h"

RIP_BEGIN_DECLS

/* Supplies the colour-management context of a thread that has none registered; it may answer
 * null to leave the choice to the library. */
typedef WAppColorInfo* (*RIPDefaultColorInfoFn)(void);

/* Before the first successful start-up and after the last shutdown every other export does
 * nothing: it touches neither what it is handed nor any buffer, and answers what it answers
 * when memory runs out: 0 or null for most, the out-of-memory status of the calls that answer
 * a status (kTaskNoPool for the task calls), 1 for MTGetCPUCount and for the calls that
 * always answer 1 (they then free nothing). Only the calls that compute from their arguments
 * alone or read and write the fields of a record they are handed work then too: the rectangle
 * and mapping arithmetic, the line clip, the accessors of images, render states, palettes,
 * fill modes, colour specs and tile records, the tile region's counts and bands, the mapping
 * and colour members of the rasterizer context, the colour context's own conversions,
 * RIPIsTileManagerActive, RIPMemcpy and RIPMemset. */

/* Starts the library, or raises its start-up count when it runs already. Call it before
 * anything else, from one thread, and match every call with RIPShutdown. The first call
 * detects the processor, reads the settings file and makes the process-wide buffers; every
 * call builds any shared table still missing.
 * Every call that converts a colour or a pixel into another colour model takes the render
 * state's colour context, else the calling thread's, else the one that the callback given to
 * RIPInitializeEx answers; when there is none of these (plain RIPInitialize, as a C host
 * starts), the library's own default context converts by the formulas of color_info.h. It
 * holds no state, serves every thread and lasts until the last RIPShutdown.
 * Answers 1 on success and 0 on failure. A failure before the count was raised (the
 * process-wide buffers could not be made) leaves the library stopped; a failure after it
 * (a table could not be built) leaves the count raised, to be matched by RIPShutdown. */
RIP_API uint32_t RIPInitialize(void);

/* As RIPInitialize, and first stores `callback` as the source of the default colour context
 * unless one is stored already; it stays until the last RIPShutdown. A null callback stores
 * nothing. Where the callback answers null, the library's own default context serves. */
RIP_API uint32_t RIPInitializeEx(RIPDefaultColorInfoFn callback);

/* Lowers the start-up count; the call that brings it to 0 frees the tables, the pools and
 * the buffers and forgets the colour callback. A call with the library stopped is ignored.
 * Always answers 1. */
RIP_API uint32_t RIPShutdown(void);

/* Copies `count` bytes forward from `source` to `destination`; the areas must not overlap.
 * Nothing is copied for a count of 0 or less. */
RIP_API void RIPMemcpy(void* destination, const void* source, int32_t count);

/* Sets `count` bytes at `destination` to the low byte of `value`; nothing for a count of 0
 * or less. */
RIP_API void RIPMemset(void* destination, int32_t value, int32_t count);

RIP_END_DECLS

#endif /* RIP_LIBRARY_H */
