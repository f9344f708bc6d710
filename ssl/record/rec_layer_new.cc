// Making a new record layer for one direction of a connection: the method,
// its options and settings, the callbacks into the connection, and the
// hand-over from the layer it replaces. Alone in its file: the key-schedule
// tests and benchmarks stand a recording layer in its place.
#include "include/internal/dispatch_fn.h"
#include "include/internal/err.h"
#include "include/korvane/sslerr.h"
#include "runtime/runtime.h"
#include "ssl/record/methods/recmethod_local.h"
#include "ssl/ssl_keysched.h"

namespace {

int skip_early_data_wrapper(void *cbarg) { return krvn_statem_skip_early_data(static_cast<SSL_CONNECTION *>(cbarg)); }

void msg_callback_wrapper(int write_p, int version, int content_type, const void *buf, size_t len, void *cbarg) {
  auto *s = static_cast<SSL_CONNECTION *>(cbarg);
  if (s->msg_callback != nullptr)
    krvn_call(s->msg_callback, write_p, version, content_type, buf, len, s->user_ssl, s->msg_callback_arg);
}

int security_wrapper(void *cbarg, int op, int bits, int nid, void *other) {
  return ssl_security(static_cast<SSL_CONNECTION *>(cbarg), op, bits, nid, other);
}

size_t padding_wrapper(void *cbarg, int type, size_t len) {
  auto *s = static_cast<SSL_CONNECTION *>(cbarg);
  return krvn_call(s->rlayer.record_padding_cb, s->user_ssl, type, len, s->rlayer.record_padding_arg);
}

const KRVN_DISPATCH kCallbacks[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_RLAYER_SKIP_EARLY_DATA, skip_early_data_wrapper),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_RLAYER_MSG_CALLBACK, msg_callback_wrapper),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_RLAYER_SECURITY, security_wrapper),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_RLAYER_PADDING, padding_wrapper),
    KRVN_DISPATCH_END,
};
constexpr size_t kCallbackCount = sizeof kCallbacks / sizeof kCallbacks[0];

// The table a new layer gets: the message and padding callbacks only when
// the connection has them, so a layer never calls into nothing.
void copy_callbacks(const SSL_CONNECTION *s, KRVN_DISPATCH (&out)[kCallbackCount]) {
  size_t n = 0;
  for (const KRVN_DISPATCH &f : kCallbacks) {
    if (f.function_id == KRVN_FUNC_RLAYER_MSG_CALLBACK && s->msg_callback == nullptr) continue;
    if (f.function_id == KRVN_FUNC_RLAYER_PADDING && s->rlayer.record_padding_cb == nullptr) continue;
    out[n++] = f;
  }
}

// The values the settings point at, alive for the constructor's call.
struct Settings {
  int one = 1;
  unsigned int max_frag = 0;
  uint32_t max_early_data = 0;
  KRVN_PARAM list[6];
};

void build_settings(SSL_CONNECTION *s, int direction, int level, unsigned int maxfrag, Settings &out) {
  const bool reading = direction == KRVN_RECORD_DIRECTION_READ;
  const uint32_t etm = reading ? TLS1_FLAGS_ENCRYPT_THEN_MAC_READ : TLS1_FLAGS_ENCRYPT_THEN_MAC_WRITE;
  const uint32_t stream = reading ? KRVN_SSL_MAC_FLAG_READ_MAC_STREAM : KRVN_SSL_MAC_FLAG_WRITE_MAC_STREAM;
  const uint32_t tree = reading ? KRVN_SSL_MAC_FLAG_READ_MAC_TLSTREE : KRVN_SSL_MAC_FLAG_WRITE_MAC_TLSTREE;
  KRVN_PARAM *p = out.list;
  if ((s->s3.flags & etm) != 0) *p++ = KRVN_PARAM_construct_int("use_etm", &out.one);
  if ((s->mac_flags & stream) != 0) *p++ = KRVN_PARAM_construct_int("stream_mac", &out.one);
  if ((s->mac_flags & tree) != 0) *p++ = KRVN_PARAM_construct_int("tlstree", &out.one);
  if (maxfrag != SSL3_RT_MAX_PLAIN_LENGTH) {
    out.max_frag = maxfrag;
    *p++ = KRVN_PARAM_construct_uint("max_frag_len", &out.max_frag);
  }
  const bool early_limit =
      s->server != 0 ? reading && (level == KRVN_RECORD_PROTECTION_LEVEL_EARLY ||
                                   level == KRVN_RECORD_PROTECTION_LEVEL_HANDSHAKE)
                     : !reading && level == KRVN_RECORD_PROTECTION_LEVEL_EARLY;
  if (early_limit) {
    // A client with no limit at all fails here, yet the layer is made.
    out.max_early_data = krvn_get_max_early_data(s);
    if (out.max_early_data != 0) *p++ = KRVN_PARAM_construct_uint32("max_early_data", &out.max_early_data);
  }
  *p = KRVN_PARAM_construct_end();
}

struct Options {
  KRVN_PARAM list[5];
};

void build_options(SSL_CONNECTION *s, int direction, Options &out) {
  RECORD_LAYER &rl = s->rlayer;
  KRVN_PARAM *p = out.list;
  *p++ = KRVN_PARAM_construct_uint64("options", &s->options);
  *p++ = KRVN_PARAM_construct_uint32("mode", &s->mode);
  if (direction == KRVN_RECORD_DIRECTION_WRITE) {
    *p++ = KRVN_PARAM_construct_size_t("block_padding", &rl.block_padding);
    *p++ = KRVN_PARAM_construct_size_t("hs_padding", &rl.hs_padding);
  } else {
    *p++ = KRVN_PARAM_construct_size_t("read_buffer_len", &rl.default_read_buf_len);
    *p++ = KRVN_PARAM_construct_int("read_ahead", &rl.read_ahead);
  }
  *p = KRVN_PARAM_construct_end();
}

// The stream a read layer hands its unread bytes on to (null when it
// cannot be made).
BIO *new_stream(bool dtls) { return BIO_new(dtls ? BIO_s_dgram_mem() : BIO_s_mem()); }

// Whether a read layer about to be replaced holds no bytes it would hand
// on (none, or its method says so).
bool nothing_left_unread(const KRVN_RECORD_METHOD *meth, KRVN_RECORD_LAYER *layer) {
  if (meth == nullptr || layer == nullptr) return true;
  return meth->unprocessed_read_pending != nullptr && krvn_call(meth->unprocessed_read_pending, layer) == 0;
}

}  // namespace

extern "C" {

int ssl_set_new_record_layer(SSL_CONNECTION *s, int version, int direction, int level, unsigned char *secret,
                             size_t secretlen, unsigned char *key, size_t keylen, unsigned char *iv, size_t ivlen,
                             unsigned char *mackey, size_t mackeylen, const EVP_CIPHER *ciph, size_t taglen,
                             int mactype, const EVP_MD *md, const SSL_COMP *comp, const EVP_MD *kdfdigest) {
  RECORD_LAYER &rl = s->rlayer;
  // A layer made here is no longer the pair a reset made.
  rl.made_by_reset = false;
  const bool reading = direction == KRVN_RECORD_DIRECTION_READ;
  const bool dtls = krvn::ssl::method_is_dtls(krvn::ssl::method_of(s));
  const KRVN_RECORD_METHOD *&installed = reading ? rl.rrlmethod : rl.wrlmethod;
  KRVN_RECORD_LAYER *&layer = reading ? rl.rrl : rl.wrl;

  const unsigned int maxfrag = reading ? krvn_rl_read_fragment_limit(s) : ssl_get_max_send_fragment(s);
  const KRVN_RECORD_METHOD *meth = rl.custom_rlmethod;
  if (meth == nullptr)
    meth = level != KRVN_RECORD_PROTECTION_LEVEL_NONE ? installed
           : dtls                                     ? &krvn_dtls_record_method
                                                      : &krvn_tls_record_method;
  KRVN_RAISE_RETURN_IF(meth == nullptr, ERR_LIB_SSL, ERR_R_INTERNAL_ERROR, 0);

  Options options;
  build_options(s, direction, options);
  Settings settings;
  build_settings(s, direction, level, maxfrag, settings);
  KRVN_DISPATCH fns[kCallbackCount] = {};
  copy_callbacks(s, fns);
  SSL_CTX *ctx = s->ssl.ctx;

  KRVN_RECORD_LAYER *newrl = nullptr;
  for (;;) {
    BIO *prev = nullptr;
    BIO *next = nullptr;
    uint16_t epoch = 0;
    if (reading) {
      prev = rl.rrlnext;
      if (dtls && level != KRVN_RECORD_PROTECTION_LEVEL_NONE) epoch = rl.d->r_epoch;
      const bool empty = nothing_left_unread(installed, layer);
      if (!dtls && prev == nullptr && !empty) {
        // A layer of ours made without a stream holds bytes after all:
        // they go on through one made now, which the new layer reads first.
        prev = new_stream(false);
        if (!krvn_rlayer_give_next(installed, layer, prev)) {
          BIO_free(prev);
          KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
          return 0;
        }
      }
      if (!dtls && empty && (prev == nullptr || BIO_ctrl_pending(prev) == 0)) {
        // Nothing will come through the stream the old layer hands its
        // unread bytes on to: the new layer takes it, still empty, as its
        // own, and the switch makes no stream. A stream layer of ours goes
        // without one until a switch finds it holding bytes; another
        // method is always given one.
        next = prev;
        prev = nullptr;
        if (next == nullptr && meth != &krvn_tls_record_method && (next = new_stream(false)) == nullptr) {
          KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
          return 0;
        }
      } else if ((next = new_stream(dtls)) == nullptr) {
        // A stream made just now for the old layer has no other keeper.
        if (prev != rl.rrlnext) BIO_free(prev);
        KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
        return 0;
      }
      rl.rrlnext = next;
    } else if (dtls && level != KRVN_RECORD_PROTECTION_LEVEL_NONE) {
      epoch = rl.d->w_epoch;
    }
    const int ret = krvn_call(meth->new_record_layer, ctx->libctx, ctx->propq, version, s->server, direction, level,
                              epoch, secret, secretlen, key, keylen, iv, ivlen, mackey, mackeylen, ciph, taglen,
                              mactype, md, comp != nullptr ? comp->method : nullptr, kdfdigest, prev,
                              reading ? s->rbio : s->wbio, next, static_cast<BIO_ADDR *>(nullptr),
                              static_cast<BIO_ADDR *>(nullptr), settings.list, options.list, fns,
                              static_cast<void *>(s), rl.rlarg, &newrl);
    BIO_free(prev);
    if (ret == KRVN_RECORD_RETURN_SUCCESS) break;
    if (ret == KRVN_RECORD_RETURN_NON_FATAL_ERR) {
      // Another method may take what this one cannot.
      if (meth != installed && installed != nullptr) {
        meth = installed;
        continue;
      }
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_NO_SUITABLE_RECORD_LAYER);
      return 0;
    }
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR,
                  ret == KRVN_RECORD_RETURN_FATAL ? SSL_R_RECORD_LAYER_FAILURE : ERR_R_INTERNAL_ERROR);
    return 0;
  }

  if ((s->s3.tmp.finish_md_len == 0 || s->s3.tmp.peer_finish_md_len == 0) && meth->set_first_handshake != nullptr)
    krvn_call(meth->set_first_handshake, newrl, 1);
  if (s->max_pipelines != 0 && meth->set_max_pipelines != nullptr)
    krvn_call(meth->set_max_pipelines, newrl, s->max_pipelines);

  // Sent datagram messages keep the old write layer for retransmission;
  // it goes when their queue is cleared.
  int freed = 1;
  if (installed != nullptr && !(dtls && !reading && krvn_dtls_sent_messages_pending(s) != 0)) {
    // A key change hands the old layer's empty buffer on instead of
    // freeing one and making another of the same size.
    if (level != KRVN_RECORD_PROTECTION_LEVEL_NONE) krvn_rlayer_take_buffers(meth, newrl, installed, layer);
    freed = krvn_call(installed->free, layer);
  }
  // The old layer is gone even when it could not hand on its unread
  // bytes: the new one takes its place, and the connection fails.
  installed = meth;
  layer = newrl;
  if (freed == 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  return 1;
}

}  // extern "C"
