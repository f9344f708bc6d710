// Fuzz target of protocol lists: the input is two parts (see
// qfuzz::Reader), a server list and a client list, each copied into a
// buffer of exactly its size so that a read past either shows. The choice
// between them must point inside the list it names and fit there; the
// ALPN setter is given each list and must store it exactly when it takes
// it, and keep what it had when it refuses it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fuzz/fuzz_support.h"
#include "include/korvane/ssl.h"
#include "ssl/ssl_local.h"

namespace {

std::unique_ptr<unsigned char[]> exact_copy(const uint8_t *p, size_t n) {
  std::unique_ptr<unsigned char[]> b(new unsigned char[n == 0 ? 1 : n]);
  if (n != 0) memcpy(b.get(), p, n);
  return b;
}

bool inside(const unsigned char *out, unsigned char len, const unsigned char *list, size_t n) {
  return out > list && out + len <= list + n && out[-1] == len;
}

void check_alpn(SSL_CTX *ctx, const unsigned char *list, size_t n) {
  static const unsigned char kept[] = {0x02, 'h', '2'};
  if (SSL_CTX_set_alpn_protos(ctx, kept, sizeof kept) != 0) std::abort();
  const int r = SSL_CTX_set_alpn_protos(ctx, list, static_cast<unsigned>(n));
  const unsigned char *want = r == 0 ? list : kept;
  const size_t want_len = r == 0 ? n : sizeof kept;
  if (r != 0 && r != 1) std::abort();
  if (ctx->ext.alpn_len != want_len || (want_len != 0 && memcmp(ctx->ext.alpn, want, want_len) != 0)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static SSL_CTX *ctx = SSL_CTX_new(TLS_any_version_method());
  if (ctx == nullptr) std::abort();
  qfuzz::Reader in{data, size};
  const uint8_t *sp = nullptr, *cp = nullptr;
  size_t sn = 0, cn = 0;
  if (!in.next(&sp, &sn)) return 0;
  in.next(&cp, &cn);
  auto server = exact_copy(sp, sn);
  auto client = exact_copy(cp, cn);

  unsigned char *out = nullptr;
  unsigned char outlen = 0;
  const int r = SSL_select_next_proto(&out, &outlen, server.get(), static_cast<unsigned>(sn), client.get(),
                                      static_cast<unsigned>(cn));
  if (r == KORVANE_NPN_NEGOTIATED) {
    if (!inside(out, outlen, server.get(), sn) || outlen == 0) std::abort();
  } else if (r == KORVANE_NPN_NO_OVERLAP) {
    if (out != nullptr ? !inside(out, outlen, client.get(), cn) || outlen == 0 : outlen != 0) std::abort();
  } else {
    std::abort();
  }
  check_alpn(ctx, server.get(), sn);
  check_alpn(ctx, client.get(), cn);
  qfuzz::settle();
  return 0;
}
