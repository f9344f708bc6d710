// The TLS filter stream: a connection used as a stream. Writes go out
// through the connection, reads return its application data, control
// commands reach the connection or the streams below it, and the filter
// can renegotiate by itself after a number of bytes or seconds.
#include <cstring>

#include "include/internal/time.h"
#include "runtime/runtime.h"
#include "ssl/ssl_io.h"

using krvn::ssl::tls_connection_only;

namespace {

// The filter's private state, hung on the stream as its data: ssl_new allocates it zeroed,
// set_connection puts the connection in, and ssl_free releases it. With both limits at zero the
// filter does not renegotiate by itself. Whether the connection is freed along with this state
// depends on the stream's shutdown flag, not on a field here.
struct BIO_SSL {
  SSL *ssl;
  unsigned long num_renegotiates;
  // renegotiate after more than this many bytes (0: never)
  unsigned long renegotiate_count;
  // Bytes moved since the last renegotiation that the byte limit caused. Reads and writes add to
  // the same counter, and it stands still while renegotiate_count is 0.
  unsigned long byte_count;
  // renegotiate after this many seconds (0: never)
  unsigned long renegotiate_timeout;
  // Whole seconds from now_seconds, set when the timeout is configured and again when it fires. A
  // renegotiation caused by the byte limit does not move it.
  unsigned long last_time;
};

// The byte threshold takes no value below this; smaller ones are ignored.
constexpr long kMinRenegotiateBytes = 512;
// A timeout below a minute is taken as five seconds.
constexpr long kShortTimeoutFloor = 60;
constexpr unsigned long kShortTimeout = 5;

BIO_SSL *state_of(BIO *b) { return static_cast<BIO_SSL *>(BIO_get_data(b)); }

// Nanoseconds cut down to whole seconds, so 2,500,000,000 gives 2. Renegotiation deadlines are
// therefore no finer than a second.
unsigned long now_seconds() { return static_cast<unsigned long>(krvn_time_now() / 1000000000u); }

void set_special_retry(BIO *b, int reason) {
  BIO_set_retry_special(b);
  BIO_set_retry_reason(b, reason);
}

// Called by classify after a successful transfer of n bytes, so the limits are checked only when
// data moves; an idle connection passes its timeout unnoticed until the next transfer.
void renegotiate_when_due(BIO_SSL *bs, size_t n) {
  if (bs->renegotiate_count != 0) {
    bs->byte_count += n;
    // The comparison is strict: with a limit of 512, a total of 512 does nothing and 513
    // renegotiates. The counter then restarts at 0 and the excess is not carried over.
    if (bs->byte_count > bs->renegotiate_count) {
      bs->byte_count = 0;
      bs->num_renegotiates++;
      SSL_renegotiate(bs->ssl);
      // Leaving here keeps one transfer from asking for two renegotiations when both limits are
      // passed at once.
      return;
    }
  }
  if (bs->renegotiate_timeout == 0) return;
  const unsigned long tm = now_seconds();
  // Also strict: with last_time 100 and a timeout of 60, second 160 does nothing and second 161
  // renegotiates.
  if (tm > bs->last_time + bs->renegotiate_timeout) {
    bs->last_time = tm;
    bs->num_renegotiates++;
    SSL_renegotiate(bs->ssl);
  }
}

// The retry state an error kind leaves on the filter: a want-connect
// carries connect_reason, and a want-accept counts only when asked for.
void set_retry_state(BIO *b, int kind, int connect_reason, bool accept) {
  switch (kind) {
    case SSL_ERROR_WANT_READ:
      BIO_set_retry_read(b);
      break;
    case SSL_ERROR_WANT_WRITE:
      BIO_set_retry_write(b);
      break;
    case SSL_ERROR_WANT_X509_LOOKUP:
      set_special_retry(b, BIO_RR_SSL_X509_LOOKUP);
      break;
    case SSL_ERROR_WANT_CONNECT:
      set_special_retry(b, connect_reason);
      break;
    case SSL_ERROR_WANT_ACCEPT:
      if (accept) set_special_retry(b, BIO_RR_ACCEPT);
      break;
    default:
      break;
  }
}

// After a transfer: a success may renegotiate; a failure leaves its retry
// state (a write takes no want-accept).
void classify(BIO *b, BIO_SSL *bs, int ret, size_t n, bool writing) {
  // A reason left by an earlier call must not outlive it, because set_retry_state writes one only
  // for the special retries.
  BIO_set_retry_reason(b, 0);
  const int kind = SSL_get_error_kind(bs->ssl, ret);
  if (kind == SSL_ERROR_NONE)
    renegotiate_when_due(bs, n);
  else
    set_retry_state(b, kind, BIO_RR_CONNECT, !writing);
}

int ssl_new(BIO *b) {
  auto *bs = static_cast<BIO_SSL *>(KRVN_zalloc(sizeof(BIO_SSL)));
  if (bs == nullptr) return 0;
  // The stream stays uninitialised until set_connection attaches a connection and sets this to 1.
  BIO_set_init(b, 0);
  BIO_set_data(b, bs);
  BIO_clear_flags(b, ~0);
  return 1;
}

int ssl_free(BIO *b) {
  if (b == nullptr) return 0;
  BIO_SSL *bs = state_of(b);
  if (bs == nullptr) return 1;
  // The shutdown flag decides ownership. When it is 0 the connection belongs to someone else, so
  // only the filter's own state is released and the connection gets neither a shutdown nor a free.
  if (BIO_get_shutdown(b) != 0) {
    // SSL_shutdown is not meant to be called during a handshake, so a connection still in one is
    // freed without it.
    if (bs->ssl != nullptr && SSL_in_init(bs->ssl) == 0) SSL_shutdown(bs->ssl);
    if (BIO_get_init(b) != 0) SSL_free(bs->ssl);
    BIO_clear_flags(b, ~0);
    BIO_set_init(b, 0);
  }
  KRVN_free(bs);
  // A cleared pointer makes a second call return early at the null check, and makes ssl_read,
  // ssl_write and ssl_ctrl return 0.
  BIO_set_data(b, nullptr);
  return 1;
}

int ssl_read(BIO *b, char *buf, size_t size, size_t *readbytes) {
  BIO_SSL *bs = state_of(b);
  if (buf == nullptr || bs == nullptr) return 0;
  // Flags from the previous call go first; otherwise a finished read could still look like one to
  // be retried.
  BIO_clear_retry_flags(b);
  const int ret = ssl_read_internal(bs->ssl, buf, size, readbytes);
  classify(b, bs, ret, *readbytes, false);
  return ret;
}

int ssl_write(BIO *b, const char *buf, size_t size, size_t *written) {
  BIO_SSL *bs = state_of(b);
  if (buf == nullptr || bs == nullptr) return 0;
  BIO_clear_retry_flags(b);
  const int ret = ssl_write_internal(bs->ssl, buf, size, 0, written);
  classify(b, bs, ret, *written, true);
  return ret;
}

int ssl_puts(BIO *b, const char *str) { return BIO_write(b, str, static_cast<int>(strlen(str))); }

// Ends the session and readies the same connection for a new handshake in its old role. The role
// is recognised by comparing the handshake function with the method's connect and accept entries;
// if it matches neither, no role is set.
long reset(BIO *b, SSL *ssl) {
  SSL_CONNECTION *sc = tls_connection_only(ssl);
  if (sc == nullptr) return 0;
  SSL_shutdown(ssl);
  if (sc->handshake_func == ssl->method->ssl_connect)
    SSL_set_connect_state(ssl);
  else if (sc->handshake_func == ssl->method->ssl_accept)
    SSL_set_accept_state(ssl);
  if (SSL_clear(ssl) == 0) return 0;
  // One stream is reset: the one below the filter if there is one, otherwise the connection's read
  // stream. Its result becomes the result of the whole reset.
  if (BIO_next(b) != nullptr) return BIO_ctrl(BIO_next(b), BIO_CTRL_RESET, 0, nullptr);
  if (SSL_get_rbio(ssl) != nullptr) return BIO_ctrl(SSL_get_rbio(ssl), BIO_CTRL_RESET, 0, nullptr);
  return 1;
}

// A handshake's want-connect takes its reason from the stream below.
long do_handshake(BIO *b, SSL *ssl) {
  BIO_clear_retry_flags(b);
  BIO_set_retry_reason(b, 0);
  const int ret = SSL_do_handshake(ssl);
  BIO *next = BIO_next(b);
  set_retry_state(b, SSL_get_error_kind(ssl, ret), next != nullptr ? BIO_get_retry_reason(next) : 0, false);
  return ret;
}

// A new connection for the filter: the old state goes as the destroy
// would take it, and the connection's read stream comes below.
long set_connection(BIO *b, long close_flag, SSL *ssl) {
  if (state_of(b)->ssl != nullptr) {
    // ssl_free goes by the shutdown flag of the old attachment, so this has to come before the new
    // close_flag is stored. The fresh state is zeroed, which also drops the old renegotiation
    // limits and counters.
    ssl_free(b);
    if (ssl_new(b) == 0) return 0;
  }
  BIO_set_shutdown(b, static_cast<int>(close_flag));
  // The state is looked up again because the one the caller started with may just have been freed
  // and replaced.
  state_of(b)->ssl = ssl;
  BIO *rbio = SSL_get_rbio(ssl);
  if (rbio != nullptr) {
    // Streams already below the filter move under the connection's read stream, giving filter,
    // rbio, then the old chain.
    if (BIO_next(b) != nullptr) BIO_push(rbio, BIO_next(b));
    BIO_set_next(b, rbio);
    // The chain needs a reference of its own, since the connection keeps holding rbio as well.
    BIO_up_ref(rbio);
  }
  BIO_set_init(b, 1);
  return 1;
}

// Gives the copy a duplicate of the connection together with the limits and running counters, so
// its next renegotiation falls due at the same point. Whatever connection the target held is
// released first; if SSL_dup fails, the target is left without one and the result is 0.
long duplicate(BIO_SSL *bs, BIO *to) {
  BIO_SSL *ds = state_of(to);
  SSL_free(ds->ssl);
  ds->ssl = SSL_dup(bs->ssl);
  ds->num_renegotiates = bs->num_renegotiates;
  ds->renegotiate_count = bs->renegotiate_count;
  ds->byte_count = bs->byte_count;
  ds->renegotiate_timeout = bs->renegotiate_timeout;
  ds->last_time = bs->last_time;
  return ds->ssl != nullptr ? 1 : 0;
}

long ssl_ctrl(BIO *b, int cmd, long num, void *ptr) {
  BIO_SSL *bs = state_of(b);
  // A state lost to a failed re-attach leaves nothing to control.
  if (bs == nullptr) return 0;
  SSL *ssl = bs->ssl;
  // Without a connection only BIO_C_SET_SSL makes sense; the other commands pass ssl on or read
  // state that belongs to it.
  if (ssl == nullptr && cmd != BIO_C_SET_SSL) return 0;
  BIO *next = BIO_next(b);
  switch (cmd) {
    case BIO_CTRL_RESET:
      return reset(b, ssl);
    case BIO_CTRL_INFO:
    case BIO_CTRL_SET_CALLBACK:
      return 0;
    case BIO_CTRL_PUSH:
      // Nothing is done when the connection already reads from the stream below, as after
      // set_connection.
      if (next != nullptr && next != SSL_get_rbio(ssl)) {
        // The connection takes over a reference of its own.
        BIO_up_ref(next);
        SSL_set_bio(ssl, next, next);
      }
      return 1;
    case BIO_CTRL_POP:
      // Only the removal of the filter itself detaches the connection from its streams; ptr names
      // the stream being popped.
      if (b == ptr) SSL_set_bio(ssl, nullptr, nullptr);
      return 1;
    case BIO_CTRL_GET_CLOSE:
      return BIO_get_shutdown(b);
    case BIO_CTRL_SET_CLOSE:
      BIO_set_shutdown(b, static_cast<int>(num));
      return 1;
    case BIO_CTRL_PENDING: {
      const long ret = SSL_pending(ssl);
      // With no decrypted data waiting, the answer is what the read stream holds. Those bytes are
      // still records, so the number is not a count of application data.
      return ret != 0 ? ret : BIO_pending(SSL_get_rbio(ssl));
    }
    case BIO_CTRL_FLUSH: {
      BIO_clear_retry_flags(b);
      const long ret = BIO_ctrl(krvn::ssl::connection_of(ssl)->wbio, cmd, num, ptr);
      // The caller sees only this filter's flags, so a retry wanted below has to be copied up.
      BIO_copy_next_retry(b);
      return ret;
    }
    case BIO_CTRL_DUP:
      return duplicate(bs, static_cast<BIO *>(ptr));
    case BIO_CTRL_WPENDING:
      return BIO_ctrl(krvn::ssl::connection_of(ssl)->wbio, cmd, num, ptr);
    case BIO_CTRL_GET_RPOLL_DESCRIPTOR:
    case BIO_CTRL_GET_WPOLL_DESCRIPTOR:
      // waiting: the poll descriptors of SSL_get_rpoll_descriptor and
      // SSL_get_wpoll_descriptor (issue 95, the QUIC pass-through calls).
      return 0;
    case BIO_C_DO_STATE_MACHINE:
      return do_handshake(b, ssl);
    case BIO_C_SET_SSL:
      return set_connection(b, num, static_cast<SSL *>(ptr));
    case BIO_C_GET_SSL:
      if (ptr == nullptr) return 0;
      *static_cast<SSL **>(ptr) = ssl;
      return 1;
    case BIO_C_SSL_MODE:
      if (num != 0)
        SSL_set_connect_state(ssl);
      else
        SSL_set_accept_state(ssl);
      return 1;
    case BIO_C_SET_SSL_RENEGOTIATE_BYTES: {
      const long old = static_cast<long>(bs->renegotiate_count);
      // A value that is too small changes nothing but still returns the current limit, so passing
      // 0 just reads it.
      if (num >= kMinRenegotiateBytes) bs->renegotiate_count = static_cast<unsigned long>(num);
      return old;
    }
    case BIO_C_GET_SSL_NUM_RENEGOTIATES:
      return static_cast<long>(bs->num_renegotiates);
    case BIO_C_SET_SSL_RENEGOTIATE_TIMEOUT: {
      const long old = static_cast<long>(bs->renegotiate_timeout);
      // 59, 0 and negative numbers all become 5, while 60 is taken as it is. The clock restarts in
      // each case.
      bs->renegotiate_timeout = num < kShortTimeoutFloor ? kShortTimeout : static_cast<unsigned long>(num);
      bs->last_time = now_seconds();
      return old;
    }
    default:
      return BIO_ctrl(SSL_get_rbio(ssl), cmd, num, ptr);
  }
}

// Function pointers arrive here rather than through ssl_ctrl, which answers 0 to the same command.
// The callback goes on to the connection's read stream.
long ssl_callback_ctrl(BIO *b, int cmd, BIO_info_cb *fp) {
  const BIO_SSL *bs = state_of(b);
  if (cmd != BIO_CTRL_SET_CALLBACK || bs == nullptr || bs->ssl == nullptr) return 0;
  return BIO_callback_ctrl(SSL_get_rbio(bs->ssl), cmd, fp);
}

// The entries are positional, so their order must follow BIO_METHOD.
constexpr BIO_METHOD kSslFilterMethod = {
    BIO_TYPE_SSL,
    "ssl",
    ssl_write,
    nullptr,
    ssl_read,
    nullptr,
    ssl_puts,
    nullptr,
    ssl_ctrl,
    ssl_new,
    ssl_free,
    ssl_callback_ctrl,
    nullptr,
    nullptr,
};

BIO_SSL *filter_state(BIO *chain) {
  BIO *b = BIO_find_type(chain, BIO_TYPE_SSL);
  return b != nullptr ? state_of(b) : nullptr;
}

}  // namespace

extern "C" {

const BIO_METHOD *BIO_f_ssl(void) { return &kSslFilterMethod; }

BIO *BIO_new_ssl(SSL_CTX *ctx, int client) {
  BIO *ret = BIO_new(BIO_f_ssl());
  if (ret == nullptr) return nullptr;
  SSL *ssl = SSL_new(ctx);
  if (ssl == nullptr) {
    BIO_free(ret);
    return nullptr;
  }
  if (client != 0)
    SSL_set_connect_state(ssl);
  else
    SSL_set_accept_state(ssl);
  // BIO_CLOSE hands the connection to the filter: freeing the stream then frees the connection
  // too.
  BIO_ctrl(ret, BIO_C_SET_SSL, BIO_CLOSE, ssl);
  return ret;
}

BIO *BIO_new_ssl_connect(SSL_CTX *ctx) {
  if (ctx == nullptr) return nullptr;
  BIO *con = BIO_new(BIO_s_connect());
  if (con == nullptr) return nullptr;
  // A QUIC client connects over datagrams.
  if (krvn::ssl::is_quic_client_method(ctx->method) && BIO_ctrl(con, BIO_C_SET_SOCK_TYPE, 2, nullptr) <= 0) {
    BIO_free(con);
    return nullptr;
  }
  BIO *ssl = BIO_new_ssl(ctx, 1);
  if (ssl == nullptr) {
    BIO_free(con);
    return nullptr;
  }
  // The push sends the filter BIO_CTRL_PUSH, and ssl_ctrl answers by making con the connection's
  // read and write stream.
  return BIO_push(ssl, con);
}

BIO *BIO_new_buffer_ssl_connect(SSL_CTX *ctx) {
  // A QUIC client gets the chain without a buffering stream on top.
  if (ctx != nullptr && krvn::ssl::is_quic_client_method(ctx->method)) return BIO_new_ssl_connect(ctx);
  BIO *buf = BIO_new(BIO_f_buffer());
  if (buf == nullptr) return nullptr;
  BIO *ssl = BIO_new_ssl_connect(ctx);
  if (ssl == nullptr) {
    BIO_free(buf);
    return nullptr;
  }
  return BIO_push(buf, ssl);
}

// Uses the first TLS filter found in each chain; it fails with 0 if either chain has none or its
// filter has no connection yet.
int BIO_ssl_copy_session_id(BIO *to, BIO *from) {
  const BIO_SSL *t = filter_state(to);
  const BIO_SSL *f = filter_state(from);
  if (t == nullptr || f == nullptr || t->ssl == nullptr || f->ssl == nullptr) return 0;
  return SSL_copy_session_id(t->ssl, f->ssl) != 0 ? 1 : 0;
}

// Walks the whole chain, so stacked TLS filters are each shut down, starting from the top.
void BIO_ssl_shutdown(BIO *b) {
  for (; b != nullptr; b = BIO_next(b)) {
    if (BIO_method_type(b) != BIO_TYPE_SSL) continue;
    const BIO_SSL *bs = state_of(b);
    if (bs->ssl != nullptr) SSL_shutdown(bs->ssl);
  }
}

}  // extern "C"
