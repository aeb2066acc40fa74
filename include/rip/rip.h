/* Everything a host needs from the library. */
#ifndef RIP_RIP_H
#define RIP_RIP_H

#include "rip/blit.h"
#include "rip/color.h"
#include "rip/color_info.h"
#include "rip/convert.h"
#include "rip/dib.h"
#include "rip/display.h"
#include "rip/draw.h"
#include "rip/effects.h"
#include "rip/fill.h"
#include "rip/host_buffers.h"
#include "rip/image.h"
#include "rip/library.h"
#include "rip/mask.h"
#include "rip/palette.h"
#include "rip/path.h"
#include "rip/pixels.h"
#include "rip/progress.h"
#include "rip/render_state.h"
#include "rip/resample.h"
#include "rip/rop.h"
#include "rip/rows.h"
#include "rip/tasks.h"
#include "rip/tile_parser.h"
#include "rip/tiles.h"
#include "rip/transform.h"
#include "rip/types.h"

#endif /* RIP_RIP_H */
