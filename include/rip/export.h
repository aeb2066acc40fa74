/* Linkage of the exported interface.
 *
 * Every exported function has C linkage and default visibility; everything else in the
 * library is hidden. RIP_API marks a declaration as part of the interface. */
#ifndef RIP_EXPORT_H
#define RIP_EXPORT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define RIP_EXTERN_C extern "C"
#define RIP_BEGIN_DECLS extern "C" {
#define RIP_END_DECLS }
#else
#define RIP_EXTERN_C
#define RIP_BEGIN_DECLS
#define RIP_END_DECLS
#endif

#define RIP_API __attribute__((visibility("default")))

/* An enumeration with a fixed underlying type, so that a record keeps its layout in C and
 * C++ alike. In C the type name is the integer type and the values are a separate enum;
 * a host may store any value in such a field, and the library checks it at the door. */
#ifdef __cplusplus
#define RIP_ENUM(name, type) enum name : type
#else
#define RIP_ENUM(name, type) \
  typedef type name;         \
  enum name##_values
#endif

/* Classes that a host holds are opaque to C. */
#ifdef __cplusplus
#define RIP_OPAQUE_CLASS(name) class name
#else
#define RIP_OPAQUE_CLASS(name) typedef struct name name
#endif

#endif /* RIP_EXPORT_H */
