// Seed files. The toolkit has no file access on this system, so nothing is
// ever read or written: both calls check what they can and then report
// the file as one that cannot be opened. The default name is still built.
#include <cstdio>
#include <cstring>

#include "include/internal/file_open.h"
#include "include/internal/safe_getenv.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/rand.h"
#include "runtime/runtime.h"

namespace {

// What a seed file holds.
constexpr int kSeedFileBytes = 1024;

}  // namespace

extern "C" {

int RAND_load_file(const char *file, long bytes) {
  if (bytes == 0) return 0;
  // The toolkit's file-open never gives a file on this system.
  if (FILE *in = KORVANE_fopen(file, "rb")) std::fclose(in);
  ERR_raise_data(ERR_LIB_RAND, RAND_R_CANNOT_OPEN_FILE, "Filename=%s", file);
  return -1;
}

int RAND_write_file(const char *file) {
  struct rt_stat sb;
  if (rt_stat(file, &sb) >= 0 && (sb.mode & RT_S_IFMT) != RT_S_IFREG) {
    ERR_raise_data(ERR_LIB_RAND, RAND_R_NOT_A_REGULAR_FILE, "Filename=%s", file);
    return -1;
  }
  unsigned char buf[kSeedFileBytes];
  int ret = -1;
  if (RAND_priv_bytes(buf, kSeedFileBytes) == 1) {
    if (FILE *out = KORVANE_fopen(file, "wb")) std::fclose(out);
    ERR_raise_data(ERR_LIB_RAND, RAND_R_CANNOT_OPEN_FILE, "Filename=%s", file);
  }
  // Private bytes: wiped whatever happened.
  KORVANE_cleanse(buf, sizeof buf);
  return ret;
}

const char *RAND_file_name(char *buf, size_t size) {
  const char *s = krvn_safe_getenv("RANDFILE");
  if (s != nullptr && *s != '\0') {
    if (std::strlen(s) + 1 >= size) return nullptr;
    std::memcpy(buf, s, std::strlen(s) + 1);
    return buf;
  }
  s = krvn_safe_getenv("HOME");
  if (s == nullptr || *s == '\0') return nullptr;
  // Room for a separator, ".rnd" and the terminator.
  if (std::strlen(s) + 6 >= size) return nullptr;
  std::memcpy(buf, s, std::strlen(s) + 1);
  rt_add_part(buf, ".rnd", static_cast<uint32_t>(size));
  return buf;
}

}  // extern "C"
