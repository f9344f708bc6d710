// Interface "main": its vector table built from the slot manifest, the
// names and kinds the manifest gives each slot, and the 68k vector tables.
#ifndef QUORIX_FRAME_INTERFACE_MAIN_H
#define QUORIX_FRAME_INTERFACE_MAIN_H

#include <cstdint>

#include "platform/exec/exec.h"

namespace frame {

constexpr unsigned kMainSlots = 6791;
constexpr unsigned kOpener68kVectors = 5461;
constexpr unsigned kExt68kVectors = 1325;
constexpr unsigned kFirstExtSlot = 5468;

// 68k vectors the frame itself relies on (held to the manifest by
// interface_main.cc): vector n sits at -6(n + 1) from the base.
constexpr unsigned kVectorUiKorvane = 2323;
constexpr unsigned kVectorUiGetDefaultMethod = 2517;
constexpr unsigned kVectorUiRequesterRead = 2573;
constexpr unsigned kVectorUiRequesterWrite = 2575;
constexpr int16_t vector_offset(unsigned vector) { return static_cast<int16_t>(-6 * static_cast<int>(vector + 1)); }

enum class SlotKind : uint8_t {
  kEmpty,        // no entry at all
  kFrame,        // the frame's own entry (interface counts, reserved)
  kDirect,       // one toolkit function, called as it is
  kAdapter,      // an adapter: argument block, by-value record, macro form, varargs
  kPending,      // a toolkit function that is not built yet: a placeholder for now
  kPlaceholder,  // returns 0 for good
  kUnassigned,   // free for a toolkit function that has no fixed number
};

// How a 68k caller reaches the slot.
enum class Slot68k : uint8_t {
  kWords,    // every argument is one register word
  kTyped,    // 64-bit or real values in register pairs: a typed trap (m68k_forms.h)
  kVarargs,  // variable argument forms have no vector
  kNone,     // arguments the 68k convention does not carry
};

struct SlotInfo {
  const char *name;  // the function the slot leads to, or a description
  SlotKind kind;
  Slot68k m68k;
};

const SlotInfo &slot_info(unsigned slot);
// The slot behind a 68k vector, or -1 for a vector that leads to no slot.
int opener_vector_slot(unsigned vector);
int ext_vector_slot(unsigned vector);

}  // namespace frame

extern "C" {
extern const APTR frame_main_vectors[];
extern const struct Qx68kVectors frame_68k_opener_vectors;
extern const struct Qx68kVectors frame_68k_ext_vectors;
}

#endif
