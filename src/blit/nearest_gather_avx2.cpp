// The nearest gather and row repeat compiled for AVX2. Only plain data leaves this unit:
// pointers to functions of internal linkage, chosen at run time when the processor has AVX2.
#include "blit/nearest_lanes.h"

namespace rip {

constinit const NearestGatherFn kAvx2NearestGather = &GatherShuffled;
constinit const NearestRepeatFn kAvx2NearestRepeatStreamed = &RepeatStreamed;

}  // namespace rip
