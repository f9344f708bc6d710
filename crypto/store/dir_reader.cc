// The directory reader behind the "file" loader: the platform's listing
// unless a test stands another in. The record is constant; only the
// opener's choice of it is per-opener data.
#include "include/internal/store.h"
#include "runtime/runtime.h"

namespace {

const char *platform_read(KORVANE_DIR_CTX **ctx, const char *) { return KORVANE_DIR_read(ctx); }

constexpr krvn_dir_reader kPlatformReader = {platform_read, KORVANE_DIR_end};

}  // namespace

KRVN_GLOBAL(static, const krvn_dir_reader *, dir_reader, nullptr);

extern "C" {

const krvn_dir_reader *krvn_dir_reader_get(void) {
  const krvn_dir_reader *r = KRVN_G(dir_reader);
  return r != nullptr ? r : &kPlatformReader;
}

const krvn_dir_reader *krvn_dir_reader_set(const krvn_dir_reader *reader) {
  const krvn_dir_reader *old = krvn_dir_reader_get();
  KRVN_G(dir_reader) = reader;
  return old;
}

}  // extern "C"
