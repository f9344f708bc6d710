// Built for the target by gen_68k_forms.py: prints the 68k form of every
// slot whose signature holds a wide or a real value.
#include <cstdio>

#include "frame/m68k_forms.h"
#include "frame/manifest_decls.h"

namespace {

template <class F>
struct Form;
template <class R, class... A>
struct Form<R (*)(A...)> {
  static void print(unsigned slot, const char *name) {
    if (!frame::m68k::kNeedsTyped<R (*)(A...)>) return;
    std::printf("QX_WIDE_FORM(%u, %s, %u", slot, name, frame::m68k::target_words<R>());
    ((std::printf(", %u", frame::m68k::target_words<A>())), ...);
    std::printf(")\n");
  }
};
template <class R, class... A>
struct Form<R (*)(A..., ...)> {
  static void print(unsigned, const char *) {}
};

}  // namespace

static_assert(frame::m68k::kTargetWidths, "the forms are read from the target's types");

int main() {
#define QX_FRAME(n, entry, name)
#define QX_EMPTY(n)
#define QX_DIRECT(n, fn) Form<decltype(&fn)>::print(n, #fn);
#define QX_ADAPTER(n, entry, name, m68k)
#define QX_PENDING(n, name, m68k)
#define QX_PLACEHOLDER(n)
#define QX_UNASSIGNED(n)
#include "frame/slot_manifest.inc"
#include "frame/manifest_undef.inc"
  return 0;
}
