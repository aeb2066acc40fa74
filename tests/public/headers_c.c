/* The public headers seen by a C compiler. rip_headers_c_compiled() answers a digest of the
 * record layouts as C lays them out, which the C++ test compares with its own. */
#include <stddef.h>
#include <string.h>

#include "rip/rip.h"

int rip_headers_c_compiled(void);

/* Field order that hosts rely on, checked where C lays the records out. */
_Static_assert(offsetof(_rimage, type) < offsetof(_rimage, width), "type before width");
_Static_assert(offsetof(_rimage, width) < offsetof(_rimage, height), "width before height");
_Static_assert(offsetof(_rimage, clip_rect) < offsetof(_rimage, alpha), "clip before alpha");
_Static_assert(offsetof(CLR_COLORSPEC, model) == 0, "the model comes first");
_Static_assert(offsetof(CLR_COLORSPEC, components) == 8, "components from byte 8");
_Static_assert(offsetof(_tag_RS, progress) < offsetof(_tag_RS, progress_data), "callback before data");
_Static_assert(offsetof(FILLMODE, colors) < offsetof(FILLMODE, positions), "colours before positions");
_Static_assert(offsetof(TILE, block) < offsetof(TILE, gate), "block first, gate last");

/* Adds each record's size and the offset of its last field, weighted by position so that
 * two differences cannot cancel out. Every record is declared once. */
int rip_headers_c_compiled(void) {
  RRECT rrect;
  POINT point;
  DPOINT dpoint;
  DRECT drect;
  MATRIX matrix;
  CLR_HSB hsb;
  CLR_COLORSPEC color;
  RPALETTE palette;
  PALETTEIMAGENODE image_node;
  PALETTESOURCE palette_source;
  _rimage image;
  _tag_RS rs;
  FILLMODE fill_mode;
  RMASK mask;
  RLEMASK rle_mask;
  RLEROW rle_row;
  RLERUN rle_run;
  TILEGATE gate;
  TILE tile;
  TILEREGION region;
  ROWCALLBACKS callbacks;
  PROGRESSSCOPE scope;
  MTTASKFNDATA task_data;
  _RDISPLAY display;
  NODETYPE node = kNodeLineTo;
  ROPCODE rop = kRopNone;
  COLORMODEL model = kColorModelRgb;

  memset(&color, 0, sizeof color);
  color.model = model;
  memset(&rs, 0, sizeof rs);
  rs.rop = rop;
  rs.outline_color = color;

  const size_t terms[] = {
      sizeof rrect,
      sizeof point,
      sizeof dpoint,
      sizeof drect,
      sizeof matrix,
      sizeof hsb,
      sizeof color,
      sizeof palette,
      offsetof(RPALETTE, entries),
      sizeof image_node,
      sizeof palette_source,
      offsetof(PALETTESOURCE, weighting_list),
      sizeof image,
      offsetof(_rimage, max_value),
      sizeof rs,
      offsetof(_tag_RS, color_info),
      sizeof fill_mode,
      offsetof(FILLMODE, callback),
      sizeof mask,
      sizeof rle_mask,
      offsetof(RLEMASK, row_data),
      sizeof rle_row,
      sizeof rle_run,
      sizeof gate,
      sizeof tile,
      offsetof(TILE, gate),
      sizeof region,
      offsetof(TILEREGION, error),
      sizeof callbacks,
      sizeof scope,
      sizeof task_data,
      sizeof display,
      offsetof(_RDISPLAY, windows_dither),
      sizeof node,
      sizeof rop,
      sizeof model,
  };
  size_t digest = 0;
  for (size_t i = 0; i < sizeof terms / sizeof terms[0]; ++i) digest += (i + 1) * terms[i];
  return (int)digest;
}
