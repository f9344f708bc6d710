// Fuzz target of SRP verifier files: the input (after its first byte) as
// the file SRP_VBASE_init reads, into a base with a seed key when bit 0
// of the first byte is set; then every user the file names and one it
// does not are looked up, and each record found must carry its group, salt
// and verifier.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "include/korvane/srp.h"

namespace {

constexpr int kMaxLookups = 8;

void look_up(SRP_VBASE *vb, std::string name) {
  SRP_user_pwd *user = SRP_VBASE_get1_by_user(vb, name.data());
  if (user != nullptr && (user->N == nullptr || user->g == nullptr || user->s == nullptr || user->v == nullptr))
    std::abort();
  SRP_user_pwd_free(user);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  static char seed_key[] = "fuzz seed key";
  SRP_VBASE *vb = SRP_VBASE_new((data[0] & 1) != 0 ? seed_key : nullptr);
  const char *file = qfuzz::as_file(data + 1, size - 1);
  if (vb != nullptr && file != nullptr) {
    std::string path(file);
    if (SRP_VBASE_init(vb, path.data()) == SRP_NO_ERROR) {
      // The names of the file's user lines: the second field of a line
      // that starts with "V".
      const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
      int n = 0;
      for (size_t at = 0; at < text.size() && n < kMaxLookups; n++) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.empty() || line[0] != 'V') continue;
        size_t from = 0;
        for (int field = 0; field < 3 && from != std::string::npos; field++) from = line.find('\t', from + 1);
        const size_t name_end = from != std::string::npos ? line.find('\t', from + 1) : std::string::npos;
        if (from != std::string::npos) look_up(vb, line.substr(from + 1, name_end - from - 1));
      }
      look_up(vb, "nobody-in-the-file");
    }
  }
  SRP_VBASE_free(vb);
  qfuzz::settle();
  return 0;
}
