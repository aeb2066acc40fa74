/* Running work as tasks on several threads. */
#ifndef RIP_TASKS_H
#define RIP_TASKS_H

#include "rip/forward.h"
#include "rip/progress.h"

RIP_BEGIN_DECLS

/* The answer of a task group, and of each task function (which answers only the first
 * three). */
RIP_ENUM(MTSTATUS, int32_t){
    kTaskOk = 0,      /* every task ran and answered kTaskOk */
    kTaskStopped = 1, /* the progress callback answered 0, or a task asked to stop */
    kTaskFailed = 2,  /* a task failed (any answer above 2 counts so), or never ran */
    kTaskNoPool = 3,  /* there is no task pool */
    kTaskBadArguments = 4,
    kTaskNoMemory = 5,
    kTaskNoThreadHandle = 6, /* the calling thread could not be registered */
    kTaskNoEvent = 7,        /* the completion event could not be made */
    kTaskNoWorker = 8,       /* a worker thread could not be started */
    kTaskTooFewThreads = 9,  /* kTaskThreadPerTask could not have all its threads */
};

/* Flags of a task group. */
RIP_ENUM(MTFLAGS, uint32_t){
    kTaskOversubscribe = 1, /* may use up to twice as many threads as processors */
    kTaskThreadPerTask = 2, /* all tasks at once, one thread each, or none */
    kTaskCallingThreadOnly = 4,
};

/* What each task function receives; read-only for the task, valid while it runs. */
struct MTTASKFNDATA {
  MTTASKRECORD* task; /* the library's record of the task; opaque */
  int32_t task_count;
  int32_t task_index;     /* 0 to task_count - 1 */
  RIPProgressFn progress; /* the task reports its own progress here; 0 means the group stopped */
  void* progress_data;    /* the data argument for `progress` */
  void* user_data;        /* the data given for the tasks */
};

/* A task function: answers kTaskOk, kTaskStopped (the other tasks go on) or kTaskFailed. */
typedef int32_t (*RIPTaskFn)(const MTTASKFNDATA* data);

RIP_END_DECLS

#endif /* RIP_TASKS_H */
