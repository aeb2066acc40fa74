// The nearest gather compiled for AVX2. Only plain data leaves this unit: the pointer to a
// function of internal linkage, chosen at run time when the processor has AVX2.
#include "blit/nearest_lanes.h"

namespace rip {

constinit const NearestGatherFn kAvx2NearestGather = &GatherShuffled;

}  // namespace rip
