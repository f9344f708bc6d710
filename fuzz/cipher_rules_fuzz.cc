// Fuzz target of cipher lists: the first byte chooses a TLS or DTLS
// context and whether the TLS 1.3 suites are set on the context or on a
// connection; the rest is parts (see qfuzz::Reader): a rule string, then a
// TLS 1.3 suite text, then further rule strings. After every step the
// sorted list must be the cipher list sorted by identifier, and the TLS
// 1.3 suites must stand only in the head the TLS 1.3 list makes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "include/korvane/err.h"
#include "include/korvane/ssl.h"
#include "ssl/ssl_ciph_rules.h"
#include "ssl/ssl_local.h"

namespace {

using Stack = KORVANE_STACK_OF(SSL_CIPHER);

// The head of the list is the TLS 1.3 list as set (its text takes any
// suite's standard name, so it may hold older suites too), less what the
// context cannot serve; no TLS 1.3 suite stands after it.
void check_lists(const Stack *list, const Stack *by_id, const Stack *tls13) {
  if (list == nullptr) return;
  std::vector<const SSL_CIPHER *> a, b;
  for (int i = 0; i < sk_SSL_CIPHER_num(list); ++i) a.push_back(sk_SSL_CIPHER_value(list, i));
  for (int i = 0; i < sk_SSL_CIPHER_num(by_id); ++i) b.push_back(sk_SSL_CIPHER_value(by_id, i));
  std::vector<const SSL_CIPHER *> sorted = a;
  std::sort(sorted.begin(), sorted.end(), [](const SSL_CIPHER *x, const SSL_CIPHER *y) { return x->id < y->id; });
  if (sorted != b) std::abort();
  size_t head = 0;
  for (int i = 0; i < sk_SSL_CIPHER_num(tls13); ++i)
    if (head < a.size() && a[head] == sk_SSL_CIPHER_value(tls13, i)) ++head;
  for (size_t i = head; i < a.size(); ++i)
    if (a[i]->min_tls == TLS1_3_VERSION) std::abort();
}

SSL_CTX *context(bool dtls) {
  static SSL_CTX *tls = SSL_CTX_new(TLS_any_version_method());
  static SSL_CTX *dtls_ctx = SSL_CTX_new(DTLS_any_version_method());
  SSL_CTX *ctx = dtls ? dtls_ctx : tls;
  if (ctx == nullptr) std::abort();
  return ctx;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  SSL_CTX *ctx = context((mode & 1) != 0);
  qfuzz::Reader in{data + 1, size - 1};
  CERT cert{};
  cert.sec_level = 1;
  Stack *tls13 = sk_SSL_CIPHER_dup(ctx->tls13_ciphersuites);
  Stack *list = nullptr;
  Stack *by_id = nullptr;
  SSL *s = (mode & 2) != 0 ? SSL_new(ctx) : nullptr;
  const uint8_t *part;
  size_t len;
  for (int step = 0; in.next(&part, &len); ++step) {
    const std::string text(reinterpret_cast<const char *>(part), len);
    if (step == 1) {
      if (s != nullptr) {
        SSL_set_ciphersuites(s, text.c_str());
        SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
        check_lists(sc->cipher_list, sc->cipher_list_by_id, sc->tls13_ciphersuites);
      }
      set_ciphersuites(&tls13, text.c_str());
      if (list != nullptr) update_cipher_list(ctx, &list, &by_id, tls13);
    } else {
      ssl_create_cipher_list(ctx, tls13, &list, &by_id, text.c_str(), &cert);
    }
    check_lists(list, by_id, tls13);
  }
  SSL_free(s);
  sk_SSL_CIPHER_free(list);
  sk_SSL_CIPHER_free(by_id);
  sk_SSL_CIPHER_free(tls13);
  ERR_clear_error();
  return 0;
}
