// How an interface slot reaches a toolkit function: every entry installs the
// opener's data base (the interface's environment pointer), passes the
// arguments on without the interface pointer, and restores the previous base.
#ifndef QUORIX_FRAME_SLOT_ENTRY_H
#define QUORIX_FRAME_SLOT_ENTRY_H

#include <cstdint>

#include "runtime/per_opener.h"
#include "platform/common/amiga_types.h"

namespace frame::slot {

inline uintptr_t env_of(struct Interface *self) {
  return reinterpret_cast<uintptr_t>(self->Data.EnvironmentPointer);
}

template <auto F>
struct Direct;

template <class R, class... A, R (*F)(A...)>
struct Direct<F> {
  static R entry(struct Interface *self, A... args) {
    krvn::data::Scope scope(env_of(self));
    return F(args...);
  }
};

// Placeholder slots: the arguments, whatever they are, are not looked at.
QX_WORD placeholder(struct Interface *self);
// Slot 4: switches the data base and back, nothing else.
void reserved(struct Interface *self);
// Slots 0 and 1 of "main": the interface is not counted.
ULONG no_count(struct Interface *self);

}  // namespace frame::slot

#endif
