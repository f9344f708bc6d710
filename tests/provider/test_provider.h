// A provider of the tests' own: it counts its initialisations and
// teardowns, keeps the core table and handle it was given, and offers
// reason texts or fails its init when a test asks it to.
#ifndef QUORIX_TESTS_PROVIDER_TEST_PROVIDER_H
#define QUORIX_TESTS_PROVIDER_TEST_PROVIDER_H

#include <algorithm>
#include <string>
#include <vector>

#include "include/internal/provider.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/provider.h"

namespace tprov {

struct State {
  int inits = 0;
  int teardowns = 0;
  bool fail_init = false;
  const KRVN_ITEM *reasons = nullptr;  // offered as reason texts when set
  const KRVN_DISPATCH *core = nullptr;
  const KRVN_CORE_HANDLE *handle = nullptr;
};
inline State state;

inline void teardown(void *provctx) {
  ++*static_cast<int *>(provctx);
}
inline const KRVN_ITEM *reason_strings(void *) { return state.reasons; }

inline const KRVN_DISPATCH kPlain[] = {
    {KRVN_FUNC_PROVIDER_TEARDOWN, reinterpret_cast<void (*)(void)>(&teardown)},
    {0, nullptr},
};
inline const KRVN_DISPATCH kWithReasons[] = {
    {KRVN_FUNC_PROVIDER_TEARDOWN, reinterpret_cast<void (*)(void)>(&teardown)},
    {KRVN_FUNC_PROVIDER_GET_REASON_STRINGS, reinterpret_cast<void (*)(void)>(&reason_strings)},
    {0, nullptr},
};

inline int init(const KRVN_CORE_HANDLE *handle, const KRVN_DISPATCH *in, const KRVN_DISPATCH **out,
                void **provctx) {
  if (state.fail_init) return 0;
  ++state.inits;
  state.core = in;
  state.handle = handle;
  *out = state.reasons != nullptr ? kWithReasons : kPlain;
  *provctx = &state.teardowns;
  return 1;
}

// The core's function of that number, in its own type.
template <class F>
F *core_fn(int number) {
  for (const KRVN_DISPATCH *d = state.core; d->function_id != 0; ++d)
    if (d->function_id == number) return reinterpret_cast<F *>(d->function);
  return nullptr;
}

// The names of the context's activated providers, in the walk's order.
inline std::vector<std::string> active(KRVN_LIB_CTX *ctx) {
  std::vector<std::string> names;
  KRVN_PROVIDER_do_all(
      ctx,
      [](KRVN_PROVIDER *prov, void *out) {
        static_cast<std::vector<std::string> *>(out)->push_back(KRVN_PROVIDER_get0_name(prov));
        return 1;
      },
      &names);
  return names;
}

inline std::vector<std::string> active_sorted(KRVN_LIB_CTX *ctx) {
  std::vector<std::string> names = active(ctx);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tprov

#endif
