/* Progress reports of long operations, and the nested ranges that map them. */
#ifndef RIP_PROGRESS_H
#define RIP_PROGRESS_H

#include "rip/forward.h"

RIP_BEGIN_DECLS

/* A progress callback: `done` of `total` units are finished. `data` is the value stored
 * beside the callback. Answer nonzero to go on; 0 asks the operation to stop, and it then
 * fails. */
typedef int32_t (*RIPProgressFn)(uint32_t done, uint32_t total, void* data);

/* One level of nested progress, kept on the stack of the operation that opens it. While it
 * is open the render state's callback is the library's own, with this record as its data,
 * and each step's reports land in the step's share of the outer range. Positions are in
 * 1/128 of a step unit. */
struct PROGRESSSCOPE {
  uint32_t base;                /* start of the current step */
  uint32_t span;                /* length of the current step */
  uint32_t total;               /* length of the whole scope */
  uint32_t steps;               /* reports that a loop under this scope makes in all */
  void* saved_data;             /* the render state's progress data before the scope */
  RIPProgressFn saved_callback; /* the render state's callback before the scope */
};

RIP_END_DECLS

#endif /* RIP_PROGRESS_H */
