// Fuzz target of the Base64 filter: the input, after its first byte, is
// read through the decoding filter (with or without line breaks expected,
// in reads of a size the first byte chooses), and what decodes is written
// back through the encoding filter and must read back the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "include/korvane/bio.h"

namespace {

// All that the filter over `in` gives, `chunk` bytes a read.
std::vector<unsigned char> drain(BIO *in, int flags, int chunk) {
  std::vector<unsigned char> out;
  BIO *b64 = BIO_new(BIO_f_base64());
  if (b64 == nullptr) return out;
  BIO_set_flags(b64, flags);
  BIO *chain = BIO_push(b64, in);
  unsigned char buf[1024];
  int n = 0;
  while ((n = BIO_read(chain, buf, chunk)) > 0) out.insert(out.end(), buf, buf + n);
  BIO_pop(b64);
  BIO_free(b64);
  return out;
}

// The filter's encoding of `bytes` must decode to them again.
void check_round_trip(const std::vector<unsigned char> &bytes, int flags) {
  BIO *mem = BIO_new(BIO_s_mem());
  BIO *b64 = BIO_new(BIO_f_base64());
  if (mem == nullptr || b64 == nullptr) {
    BIO_free(mem);
    BIO_free(b64);
    return;
  }
  BIO_set_flags(b64, flags);
  BIO *chain = BIO_push(b64, mem);
  if (!bytes.empty()) BIO_write(chain, bytes.data(), static_cast<int>(bytes.size()));
  const bool flushed = BIO_flush(chain) == 1;
  BIO_pop(b64);
  BIO_free(b64);
  if (flushed) {
    const std::vector<unsigned char> again = drain(mem, flags, 1024);
    if (again != bytes) std::abort();
  }
  BIO_free(mem);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const int flags = (data[0] & 1) != 0 ? BIO_FLAGS_BASE64_NO_NL : 0;
  const int chunk = 1 + (data[0] >> 1) * 8;
  BIO *in = qfuzz::mem_in(data + 1, size - 1);
  if (in != nullptr) {
    const std::vector<unsigned char> decoded = drain(in, flags, chunk);
    check_round_trip(decoded, flags);
    BIO_free(in);
  }
  qfuzz::settle();
  return 0;
}
