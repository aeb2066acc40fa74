// The whole-pixel vertical shear, which fills the new image row by row straight from the
// source's rows.
#pragma once

#include <cstdint>

#include "rip/render_state.h"
#include "transform/shear_call.h"

namespace rip::shear {

// The new image's rows and coverage for a whole-pixel vertical shear of `lines` columns, in tasks
// where the pool lends them. The pool's answer goes to `status` (kTaskNoPool when the rows ran
// on the calling thread); the rows' own answer is returned.
std::int32_t ShiftColumns(ShearCall& call, std::int64_t lines, const _tag_RS* rs, std::int32_t& status);

}  // namespace rip::shear
