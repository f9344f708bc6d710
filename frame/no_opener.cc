// In the library file every way into the toolkit is a slot entry, which
// installs its opener's data. Toolkit code that finds no data base on its
// thread was reached some other way (a thread of the program's own calling a
// function pointer that the library handed out, a callback run after its
// call returned): it belongs to no opener, and running it on one copy that
// all openers shared would mix their state. So it stops, loudly. Nothing
// here may touch a per-opener global: there is none to touch.
#include <cstdlib>

#include "runtime/shared_state.h"
#include "runtime/per_opener.h"
#include "platform/intuition/intuition.h"

namespace {

constexpr ULONG kRequesterKindError = 2;
constexpr char kTitle[] = "Quorix/Korvane internal error";
constexpr char kText[] =
    "Korvane internal error: toolkit code was entered outside a library call; it has no opener's data "
    "(call the library only through its interface)\n";

[[noreturn]] void stop_without_opener() {
  if (IExec != nullptr) {
    Library *base = IExec->OpenLibrary(IExec, "intuition.library", 50);
    auto *intuition = base == nullptr
                          ? nullptr
                          : reinterpret_cast<IntuitionIFace *>(IExec->GetInterface(IExec, base, "main", 1, nullptr));
    // The only answer is "Suspend": whatever is chosen, the task does not
    // come back into the toolkit.
    if (intuition != nullptr) intuition->ShowRequester(intuition, kRequesterKindError, kTitle, kText, "Suspend");
  }
  std::abort();
}

}  // namespace

namespace krvn::data {

uintptr_t implicit_base() { stop_without_opener(); }

}  // namespace krvn::data
