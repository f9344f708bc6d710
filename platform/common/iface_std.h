/* The four standard vectors that begin every interface, and helpers that
 * let a stand-in define them once. */
#ifndef QUORIX_PLATFORM_IFACE_STD_H
#define QUORIX_PLATFORM_IFACE_STD_H

#include "platform/common/amiga_types.h"

#define QX_IFACE_STD_VECTORS(T)           \
  ULONG (*Obtain)(struct T * self);       \
  ULONG (*Release)(struct T * self);      \
  void (*Expunge)(struct T * self);       \
  struct Interface *(*Clone)(struct T * self)

#ifdef __cplusplus
template <class T>
ULONG qx_std_obtain(T *self) {
  return __atomic_add_fetch(&self->Data.RefCount, 1, __ATOMIC_SEQ_CST);
}
template <class T>
ULONG qx_std_release(T *self) {
  return __atomic_sub_fetch(&self->Data.RefCount, 1, __ATOMIC_SEQ_CST);
}
#define QX_IFACE_STD_INIT(T, name) {nullptr, 0, 1, 0, name, 0, nullptr}, qx_std_obtain<T>, qx_std_release<T>, nullptr, nullptr
#endif

#endif
