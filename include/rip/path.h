/* Node types of paths. */
#ifndef RIP_PATH_H
#define RIP_PATH_H

#include "rip/forward.h"

RIP_BEGIN_DECLS

/* One byte per point of a path, in an array parallel to the points. Only the kind in bits
 * 7-6 is read: (node & kNodeKindMask) is one of the four kinds. */
RIP_ENUM(NODETYPE, uint8_t){
    kNodeMoveTo = 0x00,   /* starts a new figure; the one before ends */
    kNodeLineTo = 0x40,   /* a straight segment from the previous point */
    kNodeSkip = 0x80,     /* no geometry */
    kNodeBezierTo = 0xC0, /* with the next two points: a cubic from the previous point */
    kNodeKindMask = 0xC0, kNodeKindShift = 6,
};

RIP_END_DECLS

#endif /* RIP_PATH_H */
