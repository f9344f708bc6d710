// The TLS record-layer object: its constructor and destructor, the small
// slots of the method table, the sequence counter and the buffers, and the
// method table itself.
#include <cstdarg>
#include <cstring>

#include "include/internal/dispatch_fn.h"
#include "include/internal/param_index.h"
#include "include/internal/params.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/params.h"
#include "include/korvane/sslerr.h"
#include "runtime/runtime.h"
#include "ssl/record/methods/recmethod_local.h"

namespace {

// A layer whose constructor has not finished: freed on every early exit.
struct PartialLayer {
  TLS_RECORD_LAYER *rl;
  ~PartialLayer() { tls_int_free(rl); }
  TLS_RECORD_LAYER *release() {
    TLS_RECORD_LAYER *out = rl;
    rl = nullptr;
    return out;
  }
};

int take_ref(BIO *b) { return b == nullptr || BIO_up_ref(b) != 0; }

// A new layer, every field zero but its tables of write buffers and of
// records, which are left untouched: a write buffer is set up when the
// count of those in use (numwpipes) grows over it, a record is set whole
// when it is read, and only a decompressing layer's records own buffers
// (their pointers are cleared when the layer starts decompressing). The
// two tables are most of the layer, and layers are made several times a
// handshake.
TLS_RECORD_LAYER *new_layer() {
  auto *rl = static_cast<TLS_RECORD_LAYER *>(CRYPTO_malloc(sizeof(TLS_RECORD_LAYER), KRVN_FILE, __LINE__));
  if (rl == nullptr) return nullptr;
  auto *bytes = reinterpret_cast<unsigned char *>(rl);
  const auto zero = [bytes](size_t from, size_t to) { std::memset(bytes + from, 0, to - from); };
  zero(0, offsetof(TLS_RECORD_LAYER, wbuf));
  zero(offsetof(TLS_RECORD_LAYER, nextwbuf), offsetof(TLS_RECORD_LAYER, rrec));
  zero(offsetof(TLS_RECORD_LAYER, num_recs), sizeof(TLS_RECORD_LAYER));
  return rl;
}

// Reads the settings into their fields; 0 with the error raised.
int read_settings(TLS_RECORD_LAYER *rl, const KRVN_PARAM *settings) {
  for (const KRVN_PARAM *p = settings; p != nullptr && p->key != nullptr; ++p) {
    int ok;
    if (std::strcmp(p->key, "use_etm") == 0) {
      ok = KRVN_PARAM_get_int(p, &rl->use_etm);
    } else if (std::strcmp(p->key, "max_frag_len") == 0) {
      unsigned int v = 0;
      ok = KRVN_PARAM_get_uint(p, &v);
      if (ok) rl->max_frag_len = v;
    } else if (std::strcmp(p->key, "max_early_data") == 0) {
      ok = KRVN_PARAM_get_uint32(p, &rl->max_early_data);
    } else if (std::strcmp(p->key, "stream_mac") == 0) {
      ok = KRVN_PARAM_get_int(p, &rl->stream_mac);
    } else if (std::strcmp(p->key, "tlstree") == 0) {
      ok = KRVN_PARAM_get_int(p, &rl->tlstree);
    } else {
      ERR_raise(ERR_LIB_SSL, SSL_R_UNKNOWN_MANDATORY_PARAMETER);
      return 0;
    }
    if (!ok) {
      ERR_raise(ERR_LIB_SSL, SSL_R_FAILED_TO_GET_PARAMETER);
      return 0;
    }
  }
  return 1;
}

void keep_callbacks(TLS_RECORD_LAYER *rl, const KRVN_DISPATCH *fns) {
  for (const KRVN_DISPATCH *f = fns; f != nullptr && f->function_id != 0; ++f) {
    switch (f->function_id) {
      case KRVN_FUNC_RLAYER_SKIP_EARLY_DATA:
        rl->skip_early_data = krvn::dispatch_fn<int(void *)>(f);
        break;
      case KRVN_FUNC_RLAYER_MSG_CALLBACK:
        rl->msg_callback = krvn::dispatch_fn<void(int, int, int, const void *, size_t, void *)>(f);
        break;
      case KRVN_FUNC_RLAYER_SECURITY:
        rl->security = krvn::dispatch_fn<int(void *, int, int, int, void *)>(f);
        break;
      case KRVN_FUNC_RLAYER_PADDING:
        rl->padding = krvn::dispatch_fn<size_t(void *, int, size_t)>(f);
        break;
      default:
        break;
    }
  }
}

// SSL 3.0 and TLS 1.0 CBC records are preceded by an empty record so the
// first block of a record's IV is not known to the sender's peer in
// advance; stream ciphers and the null cipher have no such IV.
int wants_empty_fragments(const TLS_RECORD_LAYER *rl, const EVP_CIPHER *ciph) {
  if ((rl->options & KRVN_RL_OPTION_NO_EMPTY_FRAGMENTS) != 0) return 0;
  if (rl->version > TLS1_VERSION) return 0;
  if (ciph != nullptr && (EVP_CIPHER_is_a(ciph, "NULL") || EVP_CIPHER_is_a(ciph, "RC4"))) return 0;
  return 1;
}

const RECORD_FUNCTIONS *tls_funcs_of(int version) {
  switch (version) {
    case SSL3_VERSION:
      return &ssl_3_0_funcs;
    case TLS1_VERSION:
    case TLS1_1_VERSION:
    case TLS1_2_VERSION:
      return &tls_1_funcs;
    case TLS1_3_VERSION:
      return &tls_1_3_funcs;
    case TLS_ANY_VERSION:
      return &tls_any_funcs;
    default:
      return nullptr;
  }
}

void free_read_buffer(TLS_RECORD_LAYER *rl, bool wipe) {
  TLS_BUFFER &b = rl->rbuf;
  if (b.buf != nullptr && wipe) KORVANE_cleanse(b.buf, b.len);
  CRYPTO_free(b.buf, KRVN_FILE, __LINE__);
  b.buf = nullptr;
  b.len = 0;
}

}  // namespace

// Default size of a write buffer: room for the largest explicit IV, header
// allowance, the largest fragment with TLS 1.3's type byte, the cipher's
// expansion, compression room when it may be used, and room for an
// empty-fragment prefix. The explicit IV and the type byte are allowed for
// whatever the layer's version and cipher, so the unprotected layer's
// buffer has the size of the protected one's that takes it over.
static size_t default_write_len(const TLS_RECORD_LAYER *rl) {
  const size_t h = rl->isdtls ? 21 : 12;
  const size_t eiv = rl->eivlen > EVP_MAX_IV_LENGTH ? rl->eivlen : EVP_MAX_IV_LENGTH;
  size_t len = eiv + h + rl->max_frag_len + 1 + 80;
  if ((rl->options & KRVN_RL_OPTION_NO_COMPRESSION) == 0 &&
      (rl->security == nullptr || krvn_call(rl->security, rl->cbarg, KRVN_RL_SECOP_COMPRESSION, 0, 0, nullptr) != 0))
    len += KRVN_MAX_COMPRESSED_OVERHEAD;
  if ((rl->options & KRVN_RL_OPTION_NO_EMPTY_FRAGMENTS) == 0) len += h + 80;
  return len;
}

extern "C" {

void rlayer_fatal(TLS_RECORD_LAYER *rl, int al, int reason, const char *fmt, ...) {
  va_list args;
  va_start(args, fmt);
  ERR_vset_error(ERR_LIB_SSL, reason, fmt, args);
  va_end(args);
  rl->alert = al;
}

int tls_setup_write_buffer(TLS_RECORD_LAYER *rl, size_t numwpipes, size_t firstlen, size_t nextlen) {
  const size_t defltlen = (firstlen == 0 || (numwpipes > 1 && nextlen == 0)) ? default_write_len(rl) : 0;
  for (size_t j = 0; j < numwpipes; ++j) {
    TLS_BUFFER &b = rl->wbuf[j];
    // An entry past those in use holds nothing.
    if (j >= rl->numwpipes) b.buf = nullptr;
    size_t want = j == 0 ? firstlen : nextlen;
    if (want == 0) want = defltlen;
    if (b.buf == nullptr || b.len != want) {
      CRYPTO_free(b.buf, KRVN_FILE, __LINE__);
      b.buf = static_cast<unsigned char *>(CRYPTO_malloc(want, KRVN_FILE, __LINE__));
      if (b.buf == nullptr) {
        if (rl->numwpipes < j) rl->numwpipes = j;
        return KRVN_RLAYERfatal(rl, -1, ERR_R_CRYPTO_LIB), 0;
      }
    }
    b.len = want;
    b.offset = 0;
    b.left = 0;
    b.type = 0;
  }
  for (size_t j = rl->numwpipes; j > numwpipes; --j) {
    TLS_BUFFER &b = rl->wbuf[j - 1];
    CRYPTO_free(b.buf, KRVN_FILE, __LINE__);
    b = TLS_BUFFER{};
  }
  rl->numwpipes = numwpipes;
  return 1;
}

void tls_release_write_buffer(TLS_RECORD_LAYER *rl) {
  for (size_t j = rl->numwpipes; j > 0; --j) {
    TLS_BUFFER &b = rl->wbuf[j - 1];
    CRYPTO_free(b.buf, KRVN_FILE, __LINE__);
    b.buf = nullptr;
  }
  rl->numwpipes = 0;
}

int tls_int_new_record_layer(KRVN_LIB_CTX *libctx, const char *propq, int vers, int role, int direction, int level,
                             const EVP_CIPHER *ciph, size_t taglen, const EVP_MD *md, COMP_METHOD *, BIO *prev,
                             BIO *transport, BIO *next, const KRVN_PARAM *settings, const KRVN_PARAM *options,
                             const KRVN_DISPATCH *fns, void *cbarg, TLS_RECORD_LAYER **retrl) {
  *retrl = nullptr;
  PartialLayer p{new_layer()};
  TLS_RECORD_LAYER *rl = p.rl;
  if (rl == nullptr) return KRVN_RECORD_RETURN_FATAL;
  rl->max_frag_len = KRVN_MAX_PLAIN_LENGTH;
  if (!read_settings(rl, settings)) return KRVN_RECORD_RETURN_FATAL;
  rl->libctx = libctx;
  rl->propq = propq;
  rl->version = vers;
  rl->role = role;
  rl->direction = direction;
  rl->level = level;
  rl->md = md;
  rl->taglen = taglen;
  rl->alert = -1;
  rl->rstate = KRVN_RL_READ_HEADER;
  rl->is_first_record = level == KRVN_RECORD_PROTECTION_LEVEL_NONE ? 1 : 0;
  if (!take_ref(transport)) return KRVN_RECORD_RETURN_FATAL;
  rl->bio = transport;
  if (!take_ref(prev)) return KRVN_RECORD_RETURN_FATAL;
  rl->prev = prev;
  if (!take_ref(next)) return KRVN_RECORD_RETURN_FATAL;
  rl->next = next;
  rl->cbarg = cbarg;
  keep_callbacks(rl, fns);
  if (!tls_set_options(rl, options)) return KRVN_RECORD_RETURN_FATAL;
  rl->need_empty_fragments = wants_empty_fragments(rl, ciph);
  *retrl = p.release();
  return KRVN_RECORD_RETURN_SUCCESS;
}

int tls_new_record_layer(KRVN_LIB_CTX *libctx, const char *propq, int vers, int role, int direction, int level,
                         uint16_t, unsigned char *, size_t, unsigned char *key, size_t keylen, unsigned char *iv,
                         size_t ivlen, unsigned char *mackey, size_t mackeylen, const EVP_CIPHER *ciph,
                         size_t taglen, int mactype, const EVP_MD *md, COMP_METHOD *comp, const EVP_MD *, BIO *prev,
                         BIO *transport, BIO *next, BIO_ADDR *, BIO_ADDR *, const KRVN_PARAM *settings,
                         const KRVN_PARAM *options, const KRVN_DISPATCH *fns, void *cbarg, void *,
                         KRVN_RECORD_LAYER **retrl) {
  int ret = tls_int_new_record_layer(libctx, propq, vers, role, direction, level, ciph, taglen, md, comp, prev,
                                     transport, next, settings, options, fns, cbarg, retrl);
  if (ret != KRVN_RECORD_RETURN_SUCCESS) return ret;
  PartialLayer p{*retrl};
  *retrl = nullptr;
  p.rl->funcs = tls_funcs_of(vers);
  if (p.rl->funcs == nullptr) return ERR_raise(ERR_LIB_SSL, ERR_R_INTERNAL_ERROR), KRVN_RECORD_RETURN_FATAL;
  ret = krvn_call(p.rl->funcs->set_crypto_state, p.rl, level, key, keylen, iv, ivlen, mackey, mackeylen, ciph,
                  taglen, mactype, md, comp);
  if (ret != KRVN_RECORD_RETURN_SUCCESS) return ret;
  *retrl = p.release();
  return KRVN_RECORD_RETURN_SUCCESS;
}

void tls_int_free(TLS_RECORD_LAYER *rl) {
  if (rl == nullptr) return;
  BIO_free(rl->prev);
  BIO_free(rl->bio);
  BIO_free(rl->next);
  free_read_buffer(rl, (rl->options & KRVN_RL_OPTION_CLEANSE_PLAINTEXT) != 0);
  tls_release_write_buffer(rl);
  EVP_CIPHER_CTX_free(rl->enc_ctx);
  EVP_MAC_CTX_free(rl->mac_ctx);
  EVP_MD_CTX_free(rl->md_ctx);
  const bool decompressing = rl->compctx != nullptr;
  COMP_CTX_free(rl->compctx);
  CRYPTO_free(rl->iv, KRVN_FILE, __LINE__);
  CRYPTO_free(rl->nonce, KRVN_FILE, __LINE__);
  if (rl->version == SSL3_VERSION) KORVANE_cleanse(rl->mac_secret, sizeof(rl->mac_secret));
  // Only a decompressing layer's records have these buffers.
  if (decompressing)
    for (TLS_RL_RECORD &r : rl->rrec) CRYPTO_free(r.comp, KRVN_FILE, __LINE__);
  CRYPTO_free(rl, KRVN_FILE, __LINE__);
}

int tls_free(TLS_RECORD_LAYER *rl) {
  if (rl == nullptr) return 1;
  int ret = 1;
  const TLS_BUFFER &b = rl->rbuf;
  if (b.left > 0) {
    // What the transport gave us that no record used belongs to the
    // layer that takes over.
    size_t written = 0;
    ret = BIO_write_ex(rl->next, b.buf + b.offset, b.left, &written);
  }
  tls_int_free(rl);
  return ret;
}

int tls_unprocessed_read_pending(TLS_RECORD_LAYER *rl) { return rl->rbuf.left != 0 ? 1 : 0; }

int tls_processed_read_pending(TLS_RECORD_LAYER *rl) { return rl->curr_rec < rl->num_recs ? 1 : 0; }

size_t tls_app_data_pending(TLS_RECORD_LAYER *rl) {
  size_t num = 0;
  for (size_t i = rl->curr_rec; i < rl->num_recs && rl->rrec[i].type == KRVN_RT_APPLICATION_DATA; ++i)
    num += rl->rrec[i].length;
  return num;
}

size_t tls_get_max_records(TLS_RECORD_LAYER *rl, uint8_t type, size_t len, size_t maxfrag, size_t *preffrag) {
  return krvn_call(rl->funcs->get_max_records, rl, type, len, maxfrag, preffrag);
}

int tls_get_alert_code(TLS_RECORD_LAYER *rl) { return rl->alert; }

int tls_set1_bio(TLS_RECORD_LAYER *rl, BIO *bio) {
  if (!take_ref(bio)) return 0;
  BIO_free(rl->bio);
  rl->bio = bio;
  return 1;
}

int tls_start_compression(TLS_RECORD_LAYER *rl, COMP_METHOD *comp) {
  if (comp == nullptr) return 1;
  if ((rl->compctx = COMP_CTX_new(comp)) == nullptr) return 0;
  for (TLS_RL_RECORD &r : rl->rrec) r.comp = nullptr;
  return 1;
}

int tls_set_protocol_version(TLS_RECORD_LAYER *rl, int version) {
  rl->used = 1;
  return krvn_call(rl->funcs->set_protocol_version, rl, version);
}

int tls_default_set_protocol_version(TLS_RECORD_LAYER *rl, int version) { return rl->version == version ? 1 : 0; }

void tls_set_plain_alerts(TLS_RECORD_LAYER *rl, int allow) {
  rl->used = 1;
  rl->allow_plain_alerts = allow;
}

void tls_set_first_handshake(TLS_RECORD_LAYER *rl, int first) { rl->is_first_handshake = first; }

void tls_set_max_pipelines(TLS_RECORD_LAYER *rl, size_t max_pipelines) {
  rl->max_pipelines = max_pipelines;
  if (max_pipelines > 1) rl->read_ahead = 1;
}

void tls_get_state(TLS_RECORD_LAYER *rl, const char **shortstr, const char **longstr) {
  const char *s = "unknown";
  const char *l = "unknown";
  if (rl->rstate == KRVN_RL_READ_HEADER) {
    s = "RH";
    l = "read header";
  } else if (rl->rstate == KRVN_RL_READ_BODY) {
    s = "RB";
    l = "read body";
  }
  if (shortstr != nullptr) *shortstr = s;
  if (longstr != nullptr) *longstr = l;
}

int tls_set_options(TLS_RECORD_LAYER *rl, const KRVN_PARAM *options) {
  using krvn::param_index::of;
  if (options == nullptr) return 1;
  // One walk over the records, each name turned into its index once; of a
  // name listed twice the first record is read, as a search by name finds.
  const bool reading = rl->direction == KRVN_RECORD_DIRECTION_READ;
  unsigned seen = 0;
  // True once for each option, at its first record.
  auto first = [&seen](unsigned bit) {
    const bool was = (seen & bit) != 0;
    seen |= bit;
    return !was;
  };
  for (const KRVN_PARAM *p = options; p->key != nullptr; ++p) {
    bool ok = true;
    switch (krvn_param_find_pidx(p->key)) {
      case of("options"):
        ok = !first(1u) || KRVN_PARAM_get_uint64(p, &rl->options);
        break;
      case of("mode"):
        ok = !first(2u) || KRVN_PARAM_get_uint32(p, &rl->mode);
        break;
      case of("read_buffer_len"):
        ok = !reading || !first(4u) || KRVN_PARAM_get_size_t(p, &rl->rbuf_default_len);
        break;
      case of("block_padding"):
        ok = reading || !first(8u) || KRVN_PARAM_get_size_t(p, &rl->block_padding);
        break;
      case of("hs_padding"):
        ok = reading || !first(16u) || KRVN_PARAM_get_size_t(p, &rl->hs_padding);
        break;
      case of("read_ahead"):
        ok = rl->level != KRVN_RECORD_PROTECTION_LEVEL_APPLICATION || !first(32u) ||
             KRVN_PARAM_get_int(p, &rl->read_ahead);
        break;
      default:
        break;
    }
    if (!ok) return ERR_raise(ERR_LIB_SSL, SSL_R_FAILED_TO_GET_PARAMETER), 0;
  }
  return 1;
}

const COMP_METHOD *tls_get_compression(TLS_RECORD_LAYER *rl) {
  return rl->compctx != nullptr ? COMP_CTX_get_method(rl->compctx) : nullptr;
}

void tls_set_max_frag_len(TLS_RECORD_LAYER *rl, size_t max_frag_len) {
  rl->used = 1;
  rl->max_frag_len = max_frag_len;
}

int tls_increment_sequence_ctr(TLS_RECORD_LAYER *rl) {
  rl->used = 1;
  for (size_t i = sizeof(rl->sequence); i > 0; --i) {
    if (++rl->sequence[i - 1] != 0) return 1;
  }
  return KRVN_RLAYERfatal(rl, SSL_AD_INTERNAL_ERROR, SSL_R_SEQUENCE_CTR_WRAPPED), 0;
}

int tls_alloc_buffers(TLS_RECORD_LAYER *rl) {
  rl->used = 1;
  if (rl->direction == KRVN_RECORD_DIRECTION_WRITE) {
    if (rl->nextwbuf < rl->numwpipes) return 1;
    if (!tls_setup_write_buffer(rl, 1, 0, 0)) return 0;
    rl->wbuf[0].left = 0;
    return 1;
  }
  if (rl->curr_rec < rl->num_recs || rl->rbuf.left != 0) return 1;
  return tls_setup_read_buffer(rl);
}

int tls_free_buffers(TLS_RECORD_LAYER *rl) {
  if (rl->direction == KRVN_RECORD_DIRECTION_WRITE) {
    if (rl->nextwbuf < rl->numwpipes && !(rl->nextwbuf == 0 && rl->numwpipes == 1 && rl->wbuf[0].left == 0))
      return 0;
    tls_release_write_buffer(rl);
    return 1;
  }
  if (rl->curr_rec < rl->num_recs || rl->curr_rec != rl->num_released || rl->rbuf.left != 0 ||
      rl->rstate == KRVN_RL_READ_BODY)
    return 0;
  tls_release_read_buffer(rl);
  return 1;
}

int krvn_rlayer_untouched(const KRVN_RECORD_METHOD *meth, const KRVN_RECORD_LAYER *layer, const BIO *transport) {
  if (meth != &krvn_tls_record_method && meth != &krvn_dtls_record_method) return 0;
  return layer != nullptr && layer->used == 0 && layer->bio == transport ? 1 : 0;
}

int krvn_rlayer_give_next(const KRVN_RECORD_METHOD *meth, KRVN_RECORD_LAYER *layer, BIO *next) {
  if (meth != &krvn_tls_record_method || layer == nullptr || next == nullptr || layer->next != nullptr || !take_ref(next))
    return 0;
  layer->next = next;
  return 1;
}

int krvn_rlayer_take_buffers(const KRVN_RECORD_METHOD *meth, KRVN_RECORD_LAYER *to,
                             const KRVN_RECORD_METHOD *frommeth, KRVN_RECORD_LAYER *from) {
  if (meth != &krvn_tls_record_method || frommeth != meth || to == nullptr || from == nullptr ||
      to->direction != from->direction)
    return 0;
  if (from->direction == KRVN_RECORD_DIRECTION_READ) {
    TLS_BUFFER &b = from->rbuf;
    // What tls_free_buffers would refuse to free: records or bytes unread.
    if (b.buf == nullptr || to->rbuf.buf != nullptr || b.left != 0 || from->curr_rec < from->num_recs ||
        from->curr_rec != from->num_released || from->rstate == KRVN_RL_READ_BODY || b.len != tls_read_buffer_len(to))
      return 0;
    // Wiped as freeing it would have wiped it: the new layer's records
    // start over.
    if ((from->options & KRVN_RL_OPTION_CLEANSE_PLAINTEXT) != 0) KORVANE_cleanse(b.buf, b.len);
    to->rbuf.buf = b.buf;
    to->rbuf.len = b.len;
    b.buf = nullptr;
    b.len = 0;
    from->packet = nullptr;
    from->packet_length = 0;
  } else {
    TLS_BUFFER &b = from->wbuf[0];
    const bool sent = from->nextwbuf == from->numwpipes || (from->nextwbuf == 0 && b.left == 0);
    if (from->numwpipes != 1 || !sent || b.left != 0 || to->numwpipes != 0 || b.len != default_write_len(to))
      return 0;
    // All sent: the new layer holds it as a write that has gone out.
    to->wbuf[0] = TLS_BUFFER{b.buf, b.len, 0, 0, 0};
    to->numwpipes = 1;
    to->nextwbuf = 1;
    b.buf = nullptr;
    from->numwpipes = 0;
    from->nextwbuf = 0;
  }
  to->used = 1;
  return 1;
}

void tls_release_read_buffer(TLS_RECORD_LAYER *rl) {
  free_read_buffer(rl, (rl->options & KRVN_RL_OPTION_CLEANSE_PLAINTEXT) != 0);
  rl->packet = nullptr;
  rl->packet_length = 0;
}

}  // extern "C"

extern "C" constinit const KRVN_RECORD_METHOD krvn_tls_record_method = tls_method_slots();
