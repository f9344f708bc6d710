// Run under Valgrind's memcheck: a server whose ticket HMAC key is marked
// undefined checks a good ticket and one with a flipped MAC byte. The MAC
// it computes depends on the key, so any branch or address taken on its
// bytes is reported; only the verdict may be told. The key is marked
// before it is set, since the context keys its ticket MAC right then.
#include <cstdio>

#include "frame/task_entries.h"
#include "include/internal/ssl_ctrl.h"
#include "ssl/ssl_local.h"
#include "tests/ssl/sess/sess_der.h"
#include "tests/support/secret_taint.h"

namespace {

using qtest::Bytes;

int verdict(SSL_CONNECTION *sc, const Bytes &t) {
  SSL_SESSION *sess = nullptr;
  krvn_ticket_keys *keys = sc->session_ctx->ext.secure;
  qtest::secret(keys->tick_hmac_key);
  const int r = tls_decrypt_ticket(sc, t.data(), t.size(), nullptr, 0, &sess);
  qtest::public_bytes(keys->tick_hmac_key, sizeof keys->tick_hmac_key);
  SSL_SESSION_free(sess);
  return r;
}

}  // namespace

int main() {
  if (frame_task_init(nullptr, nullptr) != 0) return 1;
  SSL_CTX *ctx = SSL_CTX_new(tlsv1_2_server_method());
  SSL *ssl = ctx != nullptr ? SSL_new(ctx) : nullptr;
  Bytes block = qtest::ticket_key_block();
  // The block is the key name, the HMAC key, then the cipher key.
  constexpr size_t kHmacKeyAt = 16;
  constexpr size_t kHmacKeyLength = 32;
  if (block.size() >= kHmacKeyAt + kHmacKeyLength) qtest::secret_bytes(block.data() + kHmacKeyAt, kHmacKeyLength);
  if (ssl == nullptr ||
      SSL_CTX_control(ctx, krvn::ssl::ctrl::SET_TLSEXT_TICKET_KEYS, static_cast<long>(block.size()), block.data()) !=
          1)
    return 1;
  SSL_CONNECTION *sc = krvn::ssl::connection_of(ssl);
  const Bytes good = qtest::ticket("session");
  Bytes forged = good;
  if (!forged.empty()) forged[forged.size() - 1] ^= 1;
  const int good_ret = verdict(sc, good);
  const int forged_ret = verdict(sc, forged);
  SSL_free(ssl);
  SSL_CTX_free(ctx);
  frame_task_cleanup(nullptr);
  if (good_ret != SSL_TICKET_SUCCESS || forged_ret != SSL_TICKET_NO_DECRYPT) {
    std::fprintf(stderr, "verdicts: good %d, forged %d\n", good_ret, forged_ret);
    return 1;
  }
  return 0;
}
