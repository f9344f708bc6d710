// Calling a slot of interface "main" the two ways programs do: natively
// through the interface, and as a 68k caller through the vector that leads
// to the slot, the arguments in the registers of the library's convention
// (frame/m68k_forms.h).
#ifndef QUORIX_TESTS_SUPPORT_SLOT_CALLS_H
#define QUORIX_TESTS_SUPPORT_SLOT_CALLS_H

#include <bit>
#include <cstdint>

#include "frame/interface_main.h"
#include "include/quorix/slots.h"
#include "tests/support/library_fixture.h"

namespace qtest {

// The type of a slot that serves a function of type F.
template <class F>
struct WithSelf;
template <class R, class... A>
struct WithSelf<R (*)(A...)> {
  using type = R (*)(Interface *, A...);
};

// A 68k caller's registers, filled in argument order.
struct Regs68k {
  QxEmulRegs r{};
  unsigned next = 0;
  Regs68k &word(QX_WORD w) {
    (next < 8 ? r.d[next] : r.a[next - 8]) = w;
    ++next;
    return *this;
  }
  template <class T>
  Regs68k &ptr(T *p) {
    return word(reinterpret_cast<QX_WORD>(p));
  }
  Regs68k &pair(uint64_t v) { return word(static_cast<uint32_t>(v >> 32)).word(static_cast<uint32_t>(v)); }
  Regs68k &real(double v) { return pair(std::bit_cast<uint64_t>(v)); }
  int32_t d0() const { return static_cast<int32_t>(static_cast<uint32_t>(r.d[0])); }
  uint64_t d0d1() const {
    return (uint64_t{static_cast<uint32_t>(r.d[0])} << 32) | static_cast<uint32_t>(r.d[1]);
  }
};

// Jumps to the vector of `slot` in the table of the opener `base` or of its
// extension base, whichever holds it; the registers come back as the
// library left them. False for a slot that has no vector.
inline bool call_vector(Library *base, unsigned slot, Regs68k &regs) {
  Library *table = base;
  int vector = -1;
  if (slot < frame::kFirstExtSlot) {
    for (unsigned v = 0; v < frame::kOpener68kVectors && vector < 0; ++v)
      if (frame::opener_vector_slot(v) == static_cast<int>(slot)) vector = static_cast<int>(v);
  } else {
    table = fb(base)->ext_base;
    for (unsigned v = 0; v < frame::kExt68kVectors && vector < 0; ++v)
      if (frame::ext_vector_slot(v) == static_cast<int>(slot)) vector = static_cast<int>(v);
  }
  if (vector < 0) return false;
  qx_emul_call_vector_regs(table, static_cast<ULONG>(vector), &regs.r);
  return true;
}

// A test with the library opened once: base_ and the interface main_.
class SlotTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    base_ = open();
    ASSERT_NE(base_, nullptr);
    main_ = main_of(base_);
  }
  void TearDown() override { close(base_); }

  Library *base_ = nullptr;
  Interface *main_ = nullptr;
};

}  // namespace qtest

// A native call of the named function's slot on a SlotTest's interface.
#define NATIVE(name, ...)                                                                           \
  QUORIX_SLOT(main_, QUORIX_SLOT_##name, ::qtest::WithSelf<decltype(&name)>::type)(main_ __VA_OPT__(, ) \
                                                                                       __VA_ARGS__)

#endif
