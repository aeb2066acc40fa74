/* Names of the shared records, declared once so that every public header can point at any
 * record without including the header that defines it. */
#ifndef RIP_FORWARD_H
#define RIP_FORWARD_H

#include "rip/export.h"

/* The host's colour-management context, a class of the colour layer; C sees an opaque
 * struct. The library refers to one but never owns it. */
RIP_OPAQUE_CLASS(WAppColorInfo);

/* Records defined in the topic headers. */
typedef struct RRECT RRECT;
typedef struct POINT POINT;
typedef struct SIZE SIZE;
typedef struct DPOINT DPOINT;
typedef struct DRECT DRECT;
typedef struct MATRIX MATRIX;
typedef struct CLR_COLORSPEC CLR_COLORSPEC;
typedef struct RPALETTE RPALETTE;
typedef struct PALETTESOURCE PALETTESOURCE;
typedef struct PALETTEIMAGENODE PALETTEIMAGENODE;
typedef struct _rimage _rimage;
typedef struct _tag_RS _tag_RS;
typedef struct FILLMODE FILLMODE;
typedef struct RMASK RMASK;
typedef struct RLEMASK RLEMASK;
typedef struct RLEROW RLEROW;
typedef struct RLERUN RLERUN;
typedef struct COLORTOLERANCE COLORTOLERANCE;
typedef struct TILE TILE;
typedef struct TILEGATE TILEGATE;
typedef struct TILEREGION TILEREGION;
typedef struct ROWCALLBACKS ROWCALLBACKS;
typedef struct PROGRESSSCOPE PROGRESSSCOPE;
typedef struct MTTASKFNDATA MTTASKFNDATA;
typedef struct _RDISPLAY _RDISPLAY;
typedef struct DEVRCURVE DEVRCURVE;

/* Records private to the library that public records point at. A host never looks inside
 * them and never frees them itself. */
typedef struct TILEBLOCK TILEBLOCK;               /* the pixel block behind one or more tiles */
typedef struct TILEEVENT TILEEVENT;               /* a pooled wake-up event of a tile or gate */
typedef struct TILELOCKOBJECT TILELOCKOBJECT;     /* the lock that a tile gate's waits leave */
typedef struct PALETTELOOKUP PALETTELOOKUP;       /* a palette's nearest-colour lookup */
typedef struct SOFTBRUSH SOFTBRUSH;               /* a soft brush held by a render state */
typedef struct EFFECTBRUSH EFFECTBRUSH;           /* an effect brush held by a render state */
typedef struct MTTASKRECORD MTTASKRECORD;         /* the library's record of one running task */
typedef struct DITHERRENDERMODE DITHERRENDERMODE; /* tables that reduce colours to a device */
typedef struct DEVICEPALETTE DEVICEPALETTE;       /* a palette selected into a device context */

#endif /* RIP_FORWARD_H */
