// The connection's record-layer state: its two layers and the records
// they handed up, the pending write, and how a layer's result becomes the
// connection's.
#include "include/korvane/sslerr.h"
#include "runtime/runtime.h"
#include "ssl/record/methods/recmethod_local.h"
#include "ssl/ssl_keysched.h"

namespace {

// The option that takes an end of input for a close-notify.
constexpr uint64_t kIgnoreUnexpectedEof = 0x80;
// Both placeholder values lie above 0xFFFF, so no two-byte version read from a record can equal
// them.
constexpr int kTlsAnyVersion = 0x10000;
constexpr int kDtlsAnyVersion = 0x1FFFF;

// Takes both pointers by reference and nulls them, so a second call finds no method and does
// nothing.
void free_layer(const KRVN_RECORD_METHOD *&method, KRVN_RECORD_LAYER *&layer) {
  if (method != nullptr) krvn_call(method->free, layer);
  method = nullptr;
  layer = nullptr;
}

int hand_bio(const KRVN_RECORD_METHOD *method, KRVN_RECORD_LAYER *layer, BIO *bio) {
  // Having no layer yet, or a method without this hook, counts as success.
  if (method == nullptr || method->set1_bio == nullptr) return 1;
  return krvn_call(method->set1_bio, layer, bio);
}

// The connection's record state, the layers left alone; 1 when every
// held record was released.
int clear_state(RECORD_LAYER *rl) {
  int ok = 1;
  // Each held record once: a release that fails still moves on.
  const size_t end = rl->num_recs;
  // A length of 0 releases the whole record. This must run while the read layer still exists,
  // because records with a handle are given back to it.
  for (size_t i = rl->curr_rec; i < end; ++i) ok &= ssl_release_record(rl->s, &rl->tlsrecs[i], 0) > 0 ? 1 : 0;
  rl->wnum = 0;
  memset(rl->handshake_fragment, 0, sizeof rl->handshake_fragment);
  rl->handshake_fragment_len = 0;
  rl->wpend_tot = 0;
  rl->wpend_type = 0;
  rl->wpend_buf = nullptr;
  rl->alert_count = 0;
  rl->num_recs = 0;
  rl->curr_rec = 0;
  if (rl->d != nullptr) DTLS_RECORD_LAYER_clear(rl);
  return ok;
}

// Whether a reset may keep the layers it would otherwise make again.
bool layers_pristine(const RECORD_LAYER *rl, const KRVN_RL_INPUTS &now) {
  // Layers are kept only if a reset made them, no custom method is set, the settings match those
  // they were made from, and neither layer has been used or given another BIO.
  const SSL_CONNECTION *s = rl->s;
  return rl->made_by_reset && rl->custom_rlmethod == nullptr && now == rl->made_from &&
         krvn_rlayer_untouched(rl->rrlmethod, rl->rrl, s->rbio) != 0 &&
         krvn_rlayer_untouched(rl->wrlmethod, rl->wrl, s->wbio) != 0;
}

// A fatal error at the caller's place.
void fatal_at(SSL_CONNECTION *s, int al, int reason, const char *file, int line) {
  // ERR_new opens the error entry, so it has to precede the call that attaches the caller's file
  // and line to it.
  ERR_new();
  ERR_set_debug(file, line, nullptr);
  krvn_statem_fatal(s, al, reason, nullptr);
}

}  // namespace

extern "C" {

void RECORD_LAYER_init(RECORD_LAYER *rl, SSL_CONNECTION *s) {
  rl->s = s;
  // Points at the built-in record, so tlsrecs is usable without an allocation; RECORD_LAYER_clear
  // frees the array only when it is a different one.
  rl->tlsrecs = &rl->one_rec;
}

unsigned int krvn_rl_read_fragment_limit(const SSL_CONNECTION *s) {
  const unsigned int mode = s->session != nullptr ? s->session->ext.max_fragment_len_mode : 0;
  // Modes 1 to 4 give 512, 1024, 2048 and 4096 bytes. Any other mode, or no session, gives the
  // full plaintext limit.
  return mode >= 1 && mode <= 4 ? 512u << (mode - 1) : SSL3_RT_MAX_PLAIN_LENGTH;
}

// Snapshot of the settings that layers_pristine compares. A setting that shapes a new layer
// belongs here, or a reset could keep a layer built from its old value.
KRVN_RL_INPUTS krvn_rl_inputs(SSL_CONNECTION *s) {
  const RECORD_LAYER &rl = s->rlayer;
  KRVN_RL_INPUTS in{};
  in.method = krvn::ssl::method_of(s);
  in.ctx = s->ssl.ctx;
  in.server = s->server;
  in.options = s->options;
  in.mode = s->mode;
  in.block_padding = rl.block_padding;
  in.hs_padding = rl.hs_padding;
  in.read_buf_len = rl.default_read_buf_len;
  in.read_ahead = rl.read_ahead;
  // Only the two encrypt-then-MAC flags are taken, so a change in an unrelated flag does not force
  // new layers.
  in.etm_flags = s->s3.flags & (TLS1_FLAGS_ENCRYPT_THEN_MAC_READ | TLS1_FLAGS_ENCRYPT_THEN_MAC_WRITE);
  in.mac_flags = s->mac_flags;
  in.read_fragment = krvn_rl_read_fragment_limit(s);
  in.send_fragment = ssl_get_max_send_fragment(s);
  in.message_callback = s->msg_callback != nullptr;
  in.padding_callback = rl.record_padding_cb != nullptr;
  in.first_handshake = s->s3.tmp.finish_md_len == 0 || s->s3.tmp.peer_finish_md_len == 0;
  in.max_pipelines = s->max_pipelines;
  return in;
}

int RECORD_LAYER_clear(RECORD_LAYER *rl) {
  // Held records go first: releasing them may call the read layer, which is freed further down.
  const int ok = clear_state(rl);
  if (rl->tlsrecs != &rl->one_rec) {
    KRVN_free(rl->tlsrecs);
    rl->tlsrecs = &rl->one_rec;
  }
  rl->made_by_reset = false;
  BIO_free(rl->rrlnext);
  rl->rrlnext = nullptr;
  free_layer(rl->rrlmethod, rl->rrl);
  free_layer(rl->wrlmethod, rl->wrl);
  return ok;
}

int RECORD_LAYER_set_rbio(RECORD_LAYER *rl, BIO *bio) { return hand_bio(rl->rrlmethod, rl->rrl, bio); }

int RECORD_LAYER_set_wbio(RECORD_LAYER *rl, BIO *bio) { return hand_bio(rl->wrlmethod, rl->wrl, bio); }

int RECORD_LAYER_reset(RECORD_LAYER *rl) {
  SSL_CONNECTION *s = rl->s;
  const KRVN_RL_INPUTS now = krvn_rl_inputs(s);
  // The cheap path: both layers stay and only the connection's own record state is wiped.
  if (layers_pristine(rl, now)) return clear_state(rl);
  const int version = krvn::ssl::method_is_dtls(krvn::ssl::method_of(s)) ? kDtlsAnyVersion : kTlsAnyVersion;
  int ok = RECORD_LAYER_clear(rl);
  // Both directions are attempted whatever went before.
  for (int direction : {KRVN_RECORD_DIRECTION_READ, KRVN_RECORD_DIRECTION_WRITE})
    ok &= ssl_set_new_record_layer(s, version, direction, KRVN_RECORD_PROTECTION_LEVEL_NONE, nullptr, 0, nullptr, 0,
                                   nullptr, 0, nullptr, 0, nullptr, 0, 0, nullptr, nullptr, nullptr);
  // Set last because RECORD_LAYER_clear resets it. If either direction failed it stays false, and
  // the next reset builds the layers again.
  rl->made_by_reset = ok != 0;
  rl->made_from = now;
  return ok;
}

int RECORD_LAYER_write_pending(const RECORD_LAYER *rl) { return rl->wpend_tot != 0 ? 1 : 0; }

int RECORD_LAYER_read_pending(const RECORD_LAYER *rl) {
  if (rl->rrlmethod == nullptr) return 0;
  return krvn_call(rl->rrlmethod->unprocessed_read_pending, rl->rrl);
}

int RECORD_LAYER_processed_read_pending(const RECORD_LAYER *rl) {
  // Records already handed up count before the layer is asked, so this can be true even without a
  // layer.
  if (rl->curr_rec < rl->num_recs) return 1;
  if (rl->rrlmethod == nullptr) return 0;
  return krvn_call(rl->rrlmethod->processed_read_pending, rl->rrl) != 0 ? 1 : 0;
}

int RECORD_LAYER_is_sslv2_record(const RECORD_LAYER *rl) {
  if (krvn::ssl::method_is_dtls(krvn::ssl::method_of(rl->s))) return 0;
  return rl->tlsrecs[0].version == 2 ? 1 : 0;
}

// Stores the choice without touching the current layers. A non-null method makes layers_pristine
// fail, so the next reset creates layers anew.
void krvn_ssl_set_custom_record_layer(SSL_CONNECTION *s, const KRVN_RECORD_METHOD *meth, void *rlarg) {
  s->rlayer.custom_rlmethod = meth;
  s->rlayer.rlarg = rlarg;
}

int ssl_set_record_protocol_version(SSL_CONNECTION *s, int) {
  RECORD_LAYER &rl = s->rlayer;
  // Both layers must exist, or neither is told the version.
  if (rl.rrlmethod == nullptr || rl.wrlmethod == nullptr) return 0;
  // The negotiated version is the connection's, stored there first.
  krvn_call(rl.rrlmethod->set_protocol_version, rl.rrl, s->version);
  krvn_call(rl.wrlmethod->set_protocol_version, rl.wrl, s->version);
  return 1;
}

// Maps a layer's result to the connection's: positive results pass through, a retry or fatal error
// gives -1, and an end of input while reading or a non-fatal error gives 0.
int krvn_tls_handle_rlayer_return(SSL_CONNECTION *s, int writing, int ret, const char *file, int line) {
  if (ret == KRVN_RECORD_RETURN_RETRY) {
    // Records which direction stalled, so the application can learn what to wait for.
    s->rwstate = writing ? SSL_WRITING : SSL_READING;
    return -1;
  }
  s->rwstate = SSL_NOTHING;
  if (ret > 0) return ret;
  if (ret == KRVN_RECORD_RETURN_EOF) {
    if (writing) {
      fatal_at(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR, file, line);
      return -1;
    }
    // With the option set, the end of input is recorded just as a received close-notify would be;
    // otherwise it is a fatal decode error. Both ways return 0.
    if ((s->options & kIgnoreUnexpectedEof) != 0) {
      s->shutdown |= SSL_RECEIVED_SHUTDOWN;
      s->s3.warn_alert = SSL_AD_CLOSE_NOTIFY;
    } else {
      fatal_at(s, SSL_AD_DECODE_ERROR, SSL_R_UNEXPECTED_EOF_WHILE_READING, file, line);
    }
    return 0;
  }
  if (ret == KRVN_RECORD_RETURN_FATAL) {
    // The layer that failed keeps the alert it chose.
    RECORD_LAYER &rl = s->rlayer;
    const KRVN_RECORD_METHOD *m = writing ? rl.wrlmethod : rl.rrlmethod;
    int al = m != nullptr ? krvn_call(m->get_alert_code, writing ? rl.wrl : rl.rrl) : -1;
    // An alert of -1 means the layer chose to send none, as refuse_non_tls does for a peer that is
    // not speaking TLS, so no fatal alert is raised here.
    if (al != -1) fatal_at(s, al, SSL_R_RECORD_LAYER_FAILURE, file, line);
    return -1;
  }
  return ret == KRVN_RECORD_RETURN_NON_FATAL_ERR ? 0 : -1;
}

// Gives back length bytes of a held record, 0 meaning all that remain. The length must not exceed
// rr->length, from which it is subtracted.
int ssl_release_record(SSL_CONNECTION *s, TLS_RECORD *rr, size_t length) {
  if (length == 0) length = rr->length;
  const bool whole = length == rr->length;
  RECORD_LAYER &rl = s->rlayer;
  if (rr->rechandle != nullptr) {
    // A record with a handle belongs to the read layer, which is told of partial releases too. On
    // failure nothing below runs, so the record still counts as held.
    if (KRVN_RLAYER_RETURN(s, 0, krvn_call(rl.rrlmethod->release_record, rl.rrl, rr->rechandle, length)) < 1)
      return 0;
  } else if (whole) {
    // Without a handle the connection owns the data, and frees it only once the whole record is
    // used up.
    KRVN_free(rr->allocdata);
    rr->allocdata = nullptr;
  }
  if (whole) rl.curr_rec++;
  rr->length -= length;
  // Releasing 40 of 100 bytes at offset 5 leaves 60 at offset 45; releasing those 60 sets both to
  // 0.
  rr->off = rr->length == 0 ? 0 : rr->off + length;
  return 1;
}

}  // extern "C"
