// Builds interface "main" from the slot manifest: one line of the manifest
// per slot, in slot order, expanded here three times (vectors, slot
// information, slot numbers for the order check).
#include "frame/interface_main.h"

#include <array>

#include "frame/m68k_forms.h"
#include "frame/manifest_decls.h"
#include "frame/slot_entry.h"
#include "frame/ui_68k.h"
#include "include/quorix/slots.h"
#include "runtime/shared_state.h"

// Functions of many signatures share one table as plain pointers, so whoever calls through the
// table must cast back to the slot's real signature.
#define QX_FN(f) reinterpret_cast<APTR>(&(f))

// ---- the vector table ----
#define QX_FRAME(n, entry, name) QX_FN(entry),
// An empty slot holds null, unlike a placeholder, which can be called and returns 0; call_slot
// therefore tests for null before it calls.
#define QX_EMPTY(n) nullptr,
#define QX_DIRECT(n, fn) QX_FN(frame::slot::Direct<&fn>::entry),
#define QX_ADAPTER(n, entry, name, m68k) QX_FN(entry),
#define QX_PENDING(n, name, m68k) QX_FN(frame::slot::placeholder),
#define QX_PLACEHOLDER(n) QX_FN(frame::slot::placeholder),
#define QX_UNASSIGNED(n) QX_FN(frame::slot::placeholder),
extern "C" const APTR frame_main_vectors[] = {
#include "frame/slot_manifest.inc"
    QX_VECTOR_END};
#include "frame/manifest_undef.inc"

namespace frame {
namespace {

using K = SlotKind;
using M = Slot68k;
constexpr M WORDS = M::kWords;
constexpr M VARARGS = M::kVarargs;
constexpr M NONE = M::kNone;

// ---- the typed 68k traps of the slots with wide or real values ----
using TypedTrap = QX_WORD (*)(QxEmulRegs *, Interface *);
struct WideForm {
  unsigned slot;
  const char *name;
  TypedTrap trap;
};
// The variable part holds the word counts, the result's first and then one per argument. The
// function's name is kept as text so that it can be compared with the manifest's.
#define QX_WIDE_FORM(n, fn, ...) {n, #fn, &m68k::Typed<n, &fn, __VA_ARGS__>::trap},
constexpr WideForm kWideForms[] = {
#include "frame/m68k_wide_forms.inc"
};
#undef QX_WIDE_FORM

// A null result means that the slot has no typed trap and call_slot uses the plain word path.
constexpr const WideForm *wide_form(unsigned slot) {
  for (const WideForm &w : kWideForms)
    if (w.slot == slot) return &w;
  return nullptr;
}

// ---- names and kinds ----
#define QX_FRAME(n, entry, name) {name, K::kFrame, WORDS},
#define QX_EMPTY(n) {"", K::kEmpty, WORDS},
// Direct slots have no 68k column in the manifest: a slot listed among the wide forms becomes
// typed and the others count as plain words.
#define QX_DIRECT(n, fn) {#fn, K::kDirect, wide_form(n) != nullptr ? M::kTyped : WORDS},
#define QX_ADAPTER(n, entry, name, m68k) {name, K::kAdapter, m68k},
#define QX_PENDING(n, name, m68k) {name, K::kPending, m68k},
#define QX_PLACEHOLDER(n) {"", K::kPlaceholder, WORDS},
#define QX_UNASSIGNED(n) {"", K::kUnassigned, WORDS},
constexpr SlotInfo kSlots[] = {
#include "frame/slot_manifest.inc"
};
#include "frame/manifest_undef.inc"

// ---- numbers, to hold the manifest to its order ----
#define QX_FRAME(n, entry, name) n,
#define QX_EMPTY(n) n,
#define QX_DIRECT(n, fn) n,
#define QX_ADAPTER(n, entry, name, m68k) n,
#define QX_PENDING(n, name, m68k) n,
#define QX_PLACEHOLDER(n) n,
#define QX_UNASSIGNED(n) n,
constexpr unsigned kNumbers[] = {
#include "frame/slot_manifest.inc"
};
#include "frame/manifest_undef.inc"

constexpr bool numbered_in_order() {
  for (unsigned i = 0; i < sizeof kNumbers / sizeof kNumbers[0]; ++i)
    if (kNumbers[i] != i) return false;
  return true;
}
static_assert(sizeof kSlots / sizeof kSlots[0] == kMainSlots, "the interface has 6791 slots");
static_assert(numbered_in_order(), "manifest lines must be in slot order, one per slot");

// Which slots need a typed trap, as far as this build's types tell.
#define QX_FRAME(n, entry, name) false,
#define QX_EMPTY(n) false,
// The answer depends on the build: reals are seen everywhere, but two-word integers only where the
// types have the target's widths.
#define QX_DIRECT(n, fn) m68k::kNeedsTyped<decltype(&fn)>,
#define QX_ADAPTER(n, entry, name, m68k_form) false,
#define QX_PENDING(n, name, m68k_form) false,
#define QX_PLACEHOLDER(n) false,
#define QX_UNASSIGNED(n) false,
constexpr bool kNeedsTyped[] = {
#include "frame/slot_manifest.inc"
};
#include "frame/manifest_undef.inc"

// Usable at compile time. It stops at the first difference or at the end of the first text, so
// "ab" against "abc" compares the terminator with 'c' and fails.
constexpr bool same_text(const char *a, const char *b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

// Checks both directions: a listed form must sit on a direct slot of the same function, and a slot
// whose type needs a typed trap must be listed.
constexpr bool wide_forms_match_the_manifest() {
  // The range test comes first because the two tests after it index kSlots.
  for (const WideForm &w : kWideForms)
    if (w.slot >= kMainSlots || kSlots[w.slot].kind != K::kDirect || !same_text(kSlots[w.slot].name, w.name))
      return false;
  for (unsigned s = 0; s < kMainSlots; ++s)
    if (kNeedsTyped[s] && wide_form(s) == nullptr) return false;
  return true;
}
static_assert(wide_forms_match_the_manifest(),
              "every slot with a wide or real value has its 68k form, on the slot of its function: "
              "run scripts/gen/gen_68k_forms.py");

// A 68k vector exists for every slot whose arguments registers carry.
constexpr bool has_vector(unsigned slot) {
  return kSlots[slot].m68k == M::kWords || kSlots[slot].m68k == M::kTyped;
}

// Numbers the vectors without gaps: slots that have no vector are skipped and later ones move up.
// If slots 4, 5 and 7 have vectors but 6 has none, vectors 4, 5 and 6 lead to slots 4, 5 and 7.
// Changing a slot's 68k form therefore shifts the vectors of the slots after it.
template <unsigned Count, unsigned First, unsigned Last>
constexpr std::array<int16_t, Count> vector_map() {
  std::array<int16_t, Count> map{};
  // Unused entries hold -1 because 0 is itself a slot number; vectors 0 to 3 keep this value.
  for (auto &v : map) v = -1;
  unsigned vec = 4;
  for (unsigned s = First; s <= Last && vec < Count; ++s)
    if (has_vector(s)) map[vec++] = static_cast<int16_t>(s);
  return map;
}

// Counts the four leading vectors too, so the result compares directly with the table sizes.
// Equality means that vector_map fills its array exactly, with no slot dropped.
template <unsigned First, unsigned Last>
constexpr unsigned vectors_needed() {
  unsigned n = 4;
  for (unsigned s = First; s <= Last; ++s) n += has_vector(s) ? 1 : 0;
  return n;
}

static_assert(vectors_needed<4, kFirstExtSlot - 1>() == kOpener68kVectors,
              "the opener base's 68k table holds 5461 vectors");
static_assert(vectors_needed<kFirstExtSlot, kMainSlots - 1>() == kExt68kVectors,
              "the extension base's 68k table holds 1325 vectors");

constexpr auto kOpenerMap = vector_map<kOpener68kVectors, 4, kFirstExtSlot - 1>();

// These vector numbers are fixed constants, so a manifest change that shifts them must fail here
// rather than call the wrong function.
static_assert(kOpenerMap[kVectorUiKorvane] == QUORIX_SLOT_UI_Korvane &&
                  kOpenerMap[kVectorUiGetDefaultMethod] == QUORIX_SLOT_UI_get_default_method &&
                  kOpenerMap[kVectorUiRequesterRead] == QUORIX_SLOT_UI_requester_read &&
                  kOpenerMap[kVectorUiRequesterWrite] == QUORIX_SLOT_UI_requester_write,
              "the vectors the 68k requester method calls and answers on");
constexpr auto kExtMap = vector_map<kExt68kVectors, kFirstExtSlot, kMainSlots - 1>();

// Drops the interface at once so that a trap leaves the use count as it was. The pointer returned
// holds no count of its own and relies on the base keeping the interface.
Interface *interface_of(Library *base, const char *name) {
  Interface *i = IExec->GetInterface(IExec, base, name, 1, nullptr);
  if (i != nullptr) IExec->DropInterface(IExec, i);
  return i;
}

using WordSlot = QX_WORD (*)(Interface *, QX_WORD, QX_WORD, QX_WORD, QX_WORD, QX_WORD, QX_WORD,
                             QX_WORD, QX_WORD, QX_WORD, QX_WORD, QX_WORD, QX_WORD, QX_WORD);

// The native side of a 68k vector: A6 holds the base, the arguments sit in
// D0-D7 and A0-A4 in order; the slot's result goes back in D0 (a wide one
// in D0 and D1, frame/m68k_forms.h).
QX_WORD call_slot(QxEmulRegs *r, int slot) {
  // Catches the -1 of vectors that lead to no slot, before it could be used as an index.
  if (slot < 0) return 0;
  auto *base = reinterpret_cast<Library *>(r->a[6]);
  Interface *main = interface_of(base, "main");
  if (main == nullptr) return 0;
  // Wide forms must be picked out first, since the word path would pass the two halves of a 64-bit
  // value as separate arguments.
  if (const WideForm *w = wide_form(static_cast<unsigned>(slot))) return w->trap(r, main);
  auto fn = reinterpret_cast<WordSlot>(qx_iface_vectors(main)[slot]);
  if (fn == nullptr) return 0;
  // The trap does not know how many arguments the slot takes, so it passes all 13 register words.
  return fn(main, r->d[0], r->d[1], r->d[2], r->d[3], r->d[4], r->d[5], r->d[6], r->d[7], r->a[0],
            r->a[1], r->a[2], r->a[3], r->a[4]);
}

// Vectors 0 to 3 are the standard library ones, at offsets -6 to -24, and are answered here
// instead of through the slot map. Open and Close go to entries 4 and 5 of the manager interface,
// with Open asking for version 0.
QX_WORD opener_trap(QxEmulRegs *r, ULONG vector) {
  auto *base = reinterpret_cast<Library *>(r->a[6]);
  switch (vector) {
    case 0: {
      Interface *mgr = interface_of(base, "__library");
      auto open = reinterpret_cast<Library *(*)(Interface *, ULONG)>(qx_iface_vectors(mgr)[4]);
      return reinterpret_cast<QX_WORD>(open(mgr, 0));
    }
    case 1: {
      Interface *mgr = interface_of(base, "__library");
      auto close = reinterpret_cast<APTR (*)(Interface *)>(qx_iface_vectors(mgr)[5]);
      return reinterpret_cast<QX_WORD>(close(mgr));
    }
    case 2:
    case 3:
      return 0;
    default: {
      if (vector >= kOpener68kVectors) return 0;
      const QX_WORD d0 = call_slot(r, kOpenerMap[vector]);
      // These two vectors return a method that a 68k caller will use, so the result passes through
      // ui_68k_method together with the result of the UI_Korvane slot. The first result is already
      // in d0 when the second call runs.
      return vector == kVectorUiKorvane || vector == kVectorUiGetDefaultMethod ? ui_68k_method(d0, call_slot(r, QUORIX_SLOT_UI_Korvane)) : d0;
    }
  }
}

// Vectors 0 to 3 have no special case here: the map gives -1 for them and call_slot returns 0.
QX_WORD ext_trap(QxEmulRegs *r, ULONG vector) {
  return vector < kExt68kVectors ? call_slot(r, kExtMap[vector]) : 0;
}

}  // namespace

// A number past the last slot gets the entry of slot 2, so the reference is valid for any
// argument.
const SlotInfo &slot_info(unsigned slot) { return kSlots[slot < kMainSlots ? slot : 2]; }
int opener_vector_slot(unsigned vector) {
  return vector < kOpener68kVectors ? kOpenerMap[vector] : -1;
}
int ext_vector_slot(unsigned vector) { return vector < kExt68kVectors ? kExtMap[vector] : -1; }

namespace slot {

// Reads nothing but the interface, which lets one function fill slots of differing signatures.
QX_WORD placeholder(Interface *self) {
  krvn::data::Scope scope(env_of(self));
  return 0;
}

void reserved(Interface *self) { krvn::data::Scope scope(env_of(self)); }

ULONG no_count(Interface *) { return 0; }

}  // namespace slot
}  // namespace frame

extern "C" {
const Qx68kVectors frame_68k_opener_vectors = {frame::kOpener68kVectors, frame::opener_trap};
const Qx68kVectors frame_68k_ext_vectors = {frame::kExt68kVectors, frame::ext_trap};
}
