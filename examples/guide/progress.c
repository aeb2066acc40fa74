/* Progress and cancelling, threads, and failure answers. */
#include <pthread.h>

#include "guide.h"

enum { kSide = 600 };

typedef struct Heard {
  pthread_t caller;
  int calls, on_other_threads;
} Heard;

/* Notes where it was called, and stops the call at once. */
static int32_t StopAtOnce(uint32_t done, uint32_t total, void* data) {
  (void)done, (void)total;
  Heard* heard = (Heard*)data;
  heard->calls += 1;
  heard->on_other_threads += !pthread_equal(pthread_self(), heard->caller);
  return 0;
}

/* Each task writes its index into its own slot. */
static int32_t Task(const MTTASKFNDATA* data) {
  int32_t* slots = (int32_t*)data->user_data;
  slots[data->task_index] = data->task_index;
  return kTaskOk;
}

int main(void) {
  if (!StartLibrary()) return 1;
  const CLR_COLORSPEC orange = Rgb(255, 128, 0);
  _rimage* rgb = RIPCreateImageEx(kImageRgb24, kSide, kSide, DPI_72, DPI_72, kImageStorageTiled, NULL, 0);
  _rimage* grey = RIPCreateImageEx(kImageGray8, kSide, kSide, DPI_72, DPI_72, kImageStorageTiled, NULL, 0);
  _rimage* small =
      RIPCreateImageEx(kImageRgb24, kSide / 2, kSide / 2, DPI_72, DPI_72, kImageStorageTiled, NULL, 0);
  _tag_RS* rs = RIPCreateRS();
  int ok = rgb != NULL && grey != NULL && small != NULL && rs != NULL;
  /* Pixels of their own in every tile, so that the calls below have work to report on. */
  for (int32_t y = 0; ok && y < kSide; y += 7)
    ok = RIPSolidRectangle(NULL, rgb, y % 13, y, kSide - 20, 3, &orange) == 1;

  /* The render state's progress fields: a callback and the data it gets. */
  Heard heard = {pthread_self(), 0, 0};
  if (ok) {
    rs->progress = StopAtOnce;
    rs->progress_data = &heard;
  }
  /* Each family answers a stop its own way. */
  const RRECT all = {0, kSide - 1, kSide - 1, 0}, half = {0, kSide / 2 - 1, kSide / 2 - 1, 0};
  ok = ok &&
       RIPResample(rs, small, &half, &half, NULL, NULL, rgb, &all, NULL, NULL, kResampleTriangle, 0) == 1;
  ok = ok && RIPConvertImageToImage(rs, grey, 0, 0, rgb, 0, 0, kSide, kSide) == 0;
  _rimage* turned = ok ? RIPRotateImageWithClr(rs, rgb, 30000000, 0, &orange) : NULL;
  ok = ok && turned == NULL;
  /* The callback ran on the thread that made the calls, though they work on several. */
  ok = ok && heard.calls >= 3 && heard.on_other_threads == 0;
  if (rs != NULL) rs->progress = NULL;

  /* A group of tasks on the library's worker threads; the calling thread works too. */
  int32_t slots[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  ok = ok && MTRunTasks(8, Task, slots, NULL, NULL, NULL, 0, NULL) == kTaskOk;
  for (int i = 0; i < 8; ++i) ok = ok && slots[i] == i;

  /* Bad input gets the failure answer, and nothing changes. */
  ok = ok && RIPSolidRectangle(NULL, NULL, 0, 0, 1, 1, &orange) == 0;
  ok = ok && RIPFastBlit(NULL, 0, 0, 1, 1, rgb, 0, 0) == kFastBlitBadArgument;
  ok = ok && RIPCreateImageEx(kImageRgb24, 0, 10, DPI_72, DPI_72, kImageStorageTiled, NULL, 0) == NULL;

  RIPDestroyRS(rs);
  RIPDestroyImage(small);
  RIPDestroyImage(grey);
  RIPDestroyImage(rgb);
  StopLibrary();
  return Report("progress", ok);
}
