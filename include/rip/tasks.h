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

/* How the task pool hands out threads beyond its limit (see MTSetThreadLimit). */
RIP_ENUM(MTTHREADMODE, int32_t){
    kThreadModeOversubscribe = 0,   /* kTaskOversubscribe groups may use twice the processors,
                                       kTaskThreadPerTask groups raise the limit for their tasks */
    kThreadModeNoOversubscribe = 1, /* as 0, but kTaskOversubscribe counts as no flag */
    kThreadModeWithinLimit = 2,     /* no group goes beyond the limit; kTaskThreadPerTask groups
                                       that cannot have their threads within it fail */
};

/* Runs `count` tasks, `function` called once for each with a task index 0 to count - 1 and
 * `data` as its user data. The calling thread runs tasks itself; the task pool lends it worker
 * threads (one fewer than the processors by default), and each free thread takes the next task.
 * A task may run a group of its own, which then shares the same workers.
 * `progress` (may be null) hears the group's progress as (percent, 100, progress_data), only
 * ever on the calling thread, about every 250 ms while workers run; with one task it hears the
 * task's own (done, total). Its answer 0 stops the group: tasks not yet started never start.
 * `weights` (may be null: every task weighs 1; an entry 0 counts as 1) weigh each task's share
 * of the percentage. `flags` are MTFLAGS. `color_info` (may be null) is the colour context the
 * tasks get through MTGetAppColorInfo; the library never deletes it.
 * Answers an MTSTATUS: kTaskOk when every task answered kTaskOk; kTaskStopped when the callback
 * stopped the group or a task answered kTaskStopped; kTaskFailed when a task failed (also by an
 * exception) or never ran; kTaskNoPool before RIPInitialize; kTaskBadArguments for count < 1, a
 * null function, unknown flags, or kTaskThreadPerTask with kTaskCallingThreadOnly; kTaskNoMemory,
 * kTaskNoWorker or kTaskTooFewThreads when the group could not start, no task having run. */
RIP_API int32_t MTRunTasks(int32_t count, RIPTaskFn function, void* data, RIPProgressFn progress,
                           void* progress_data, const uint32_t* weights, uint32_t flags,
                           WAppColorInfo* color_info);

/* Stops the group of the task that got `task_data`: tasks not yet started never start, and every
 * task's progress function answers 0 from now on. The group then answers kTaskFailed (a task that
 * never ran), or what the tasks that ran answered. A null argument does nothing. */
RIP_API void MTAbortTasks(const MTTASKFNDATA* task_data);

/* The colour context the calling task is to use: the group's own when it runs on one thread;
 * else a copy made for this thread with CopyACI, which the library deletes when the thread leaves
 * the group. Null when the group has none, a copy cannot be made, or `task_data` is null. Call
 * it from the task's own thread. */
RIP_API WAppColorInfo* MTGetAppColorInfo(const MTTASKFNDATA* task_data);

/* Sets how many worker threads the pool may lend at once (a negative `limit` means one fewer
 * than the processors) and the MTTHREADMODE (an unknown value means kThreadModeOversubscribe).
 * Raising it starts workers for the groups running now; lowering it ends parked workers at once
 * and busy ones after their task. Answers kTaskOk, or kTaskNoPool before RIPInitialize. */
RIP_API int32_t MTSetThreadLimit(int32_t limit, MTTHREADMODE mode);

/* The processors this process may run on, at least 1. */
RIP_API int32_t MTGetCPUCount(void);

RIP_END_DECLS

#endif /* RIP_TASKS_H */
