// The control calls of connections and contexts: the commands settled on
// the object itself, the routing of everything else to the method's control
// slots, the option word and read-ahead, which the record layers must
// follow, and the version bounds.
#include "include/internal/err.h"
#include "include/internal/quic_entry.h"
#include "include/internal/ssl_ctrl.h"
#include "include/korvane/params.h"
#include "runtime/runtime.h"
#include "ssl/ssl_local.h"
#include "ssl/ssl_sigalgs.h"
#include "ssl/t1_groups.h"

namespace c = krvn::ssl::ctrl;
using krvn::ssl::connection_of;

namespace {

// Hands one named parameter to a record layer through its option setter;
// a layer that is not there yet, or has no setter, takes its settings when
// it is made.
void tell_layer(const KRVN_RECORD_METHOD *m, KRVN_RECORD_LAYER *rl, const KRVN_PARAM &p) {
  // The parameter holds the address of a variable in the caller, so the setter has to read the
  // value during the call. The end marker closes the list, as the setter gets no count.
  if (m == nullptr || rl == nullptr || m->set_options == nullptr) return;
  KRVN_PARAM list[2] = {p, KRVN_PARAM_construct_end()};
  krvn_call(m->set_options, rl, static_cast<const KRVN_PARAM *>(list));
}

// DTLS versions carry 0xFE in the high byte, for example 0xFEFD >> 8 is 0xFE. DTLS1_BAD_VER does
// not follow that pattern and is compared by itself.
bool dtls_like(int v) { return v == DTLS1_BAD_VER || (v >> 8) == 0xFE; }

// A TLS minimum below the first version, or bounds of the two kinds mixed,
// are refused before the handshake's setter sees them.
bool bounds_compatible(int min, int max) {
  // Zero stands for an unset bound and fits either kind, hence the tests against 0 beside the kind
  // checks.
  bool min_dtls = dtls_like(min), max_dtls = dtls_like(max);
  if (min_dtls && !max_dtls && max != 0) return false;
  if (max_dtls && !min_dtls && min != 0) return false;
  if (!min_dtls && !max_dtls) {
    // An unset maximum counts as TLS 1.3 here: a minimum of 0x0200 with maximum 0 gives top 0x0304
    // and is refused.
    int top = max == 0 ? TLS1_3_VERSION : max;
    if (min != 0 && min < SSL3_VERSION && top >= SSL3_VERSION) return false;
  }
  return true;
}

// Tests the new value against the bound that stays, and writes through ssl_set_version_bound once
// the pair fits. With minimum true, v stands in for min and max is the stored one; otherwise the
// other way round. A return of 0 leaves both bounds as they were.
long set_bound(int method_version, int &min, int &max, bool minimum, long value) {
  int v = static_cast<int>(value);
  if (!(minimum ? bounds_compatible(v, max) : bounds_compatible(min, v))) return 0;
  return ssl_set_version_bound(method_version, v, minimum ? &min : &max);
}

// The record-size commands shared by connections and contexts; false when
// the command is not one of them.
template <class T>
bool record_size_command(T &o, int cmd, long larg, long &result) {
  // A refused value sets result to 0 but still returns true: the command was recognised, so it
  // must not travel on to the method's control slot.
  switch (cmd) {
    case c::SET_MAX_SEND_FRAGMENT:
      if (larg < 512 || larg > SSL3_RT_MAX_PLAIN_LENGTH) return (result = 0), true;
      o.max_send_fragment = static_cast<size_t>(larg);
      // Keeps split_send_fragment at or below max_send_fragment. From 16384 for both, setting the
      // maximum to 4096 pulls the split down to 4096, and a later split of 8192 is refused.
      // Raising the maximum again does not raise the split.
      if (o.max_send_fragment < o.split_send_fragment) o.split_send_fragment = o.max_send_fragment;
      return (result = 1), true;
    case c::SET_SPLIT_SEND_FRAGMENT:
      // The sign is tested first, because a negative larg cast to size_t would turn into a huge
      // number.
      if (larg <= 0 || static_cast<size_t>(larg) > o.max_send_fragment) return (result = 0), true;
      o.split_send_fragment = static_cast<size_t>(larg);
      return (result = 1), true;
    case c::SET_MAX_PIPELINES:
      if (larg < 1 || larg > KRVN_SSL_MAX_PIPELINES) return (result = 0), true;
      o.max_pipelines = static_cast<size_t>(larg);
      return (result = 1), true;
    case c::GET_MAX_CERT_LIST:
      return (result = static_cast<long>(o.max_cert_list)), true;
    case c::SET_MAX_CERT_LIST:
      if (larg < 0) return (result = 0), true;
      // Answers with the former limit, so it is read before the new one is stored. A result of 0
      // can therefore mean a refusal or a former limit of 0.
      result = static_cast<long>(o.max_cert_list);
      o.max_cert_list = static_cast<size_t>(larg);
      return true;
    case c::CLEAR_MODE:
      // Answers with the mode word as it is after the bits are gone.
      return (result = static_cast<long>(o.mode &= ~static_cast<uint32_t>(larg))), true;
    case c::GET_MIN_PROTO_VERSION:
      return (result = o.min_proto_version), true;
    case c::GET_MAX_PROTO_VERSION:
      return (result = o.max_proto_version), true;
    default:
      return false;
  }
}

// Settles a command on the connection itself, first by its own cases and then by
// record_size_command. handled starts true and is cleared when neither knows the command; the
// caller has to look at it, since 0 is also a normal answer.
long connection_command(SSL_CONNECTION *sc, int cmd, long larg, void *parg, bool &handled) {
  handled = true;
  long r = 0;
  RECORD_LAYER &rl = sc->rlayer;
  switch (cmd) {
    case c::MODE: {
      sc->mode |= static_cast<uint32_t>(larg);
      // The parameter needs the address of a uint32_t that lives through the call, and this local
      // copy supplies it.
      uint32_t mode = sc->mode;
      tell_layer(rl.rrlmethod, rl.rrl, KRVN_PARAM_construct_uint32("mode", &mode));
      return static_cast<long>(sc->mode);
    }
    case c::GET_READ_AHEAD:
      return rl.read_ahead;
    case c::SET_READ_AHEAD:
      r = rl.read_ahead;
      rl.read_ahead = static_cast<int>(larg);
      return r;
    case c::GET_RI_SUPPORT:
      return sc->s3.send_connection_binding;
    case c::CERT_FLAGS:
    case c::CLEAR_CERT_FLAGS:
      return krvn::ssl::change_cert_flags(sc->cert, cmd == c::CERT_FLAGS, larg);
    case c::GET_RAW_CIPHERLIST:
      // Without a place for the pointer the answer is 2, the number of bytes a cipher suite takes
      // in the raw list. With one, the caller borrows the connection's buffer and gets its length
      // in bytes.
      if (parg == nullptr) return 2;
      if (sc->s3.tmp.ciphers_raw == nullptr) return 0;
      *static_cast<unsigned char **>(parg) = sc->s3.tmp.ciphers_raw;
      return static_cast<long>(sc->s3.tmp.ciphers_rawlen);
    case c::GET_EXTMS_SUPPORT:
      // The answer is -1 while it is not settled: no session yet, or a handshake still running.
      // After that it is 1 or 0 by the session's flag.
      if (sc->session == nullptr || SSL_in_init(&sc->ssl) || krvn_statem_get_in_handshake(sc)) return -1;
      return (sc->session->flags & SSL_SESS_FLAG_EXTMS) != 0 ? 1 : 0;
    case c::SET_MIN_PROTO_VERSION:
    case c::SET_MAX_PROTO_VERSION:
      // The version of default_method is used, so the bound is judged by the method the connection
      // was made with even if its current method differs.
      return set_bound(static_cast<int>(sc->ssl.default_method->version), sc->min_proto_version,
                       sc->max_proto_version, cmd == c::SET_MIN_PROTO_VERSION, larg);
    case c::SET_RETRY_VERIFY:
      sc->rwstate = SSL_RETRY_VERIFY;
      return 1;
    default:
      break;
  }
  // r becomes the command's answer here, and a refused value leaves it at 0, which the two checks
  // below rely on.
  if (!record_size_command(*sc, cmd, larg, r)) {
    handled = false;
    return 0;
  }
  // A layer already at work has to hear of an accepted change. Fragment size concerns the write
  // layer, pipelines the read layer. The connection's stored value is passed, not larg, so both
  // sides hold the same number.
  if (r == 1 && cmd == c::SET_MAX_SEND_FRAGMENT && rl.wrlmethod != nullptr && rl.wrl != nullptr &&
      rl.wrlmethod->set_max_frag_len != nullptr)
    krvn_call(rl.wrlmethod->set_max_frag_len, rl.wrl, sc->max_send_fragment);
  if (r == 1 && cmd == c::SET_MAX_PIPELINES && rl.rrlmethod != nullptr && rl.rrl != nullptr &&
      rl.rrlmethod->set_max_pipelines != nullptr)
    krvn_call(rl.rrlmethod->set_max_pipelines, rl.rrl, sc->max_pipelines);
  return r;
}

// SESS_NUMBER counts the entries now in the table and is 0 without a table; the rest are stored
// counters. The default answers for SESS_CACHE_FULL, so callers must pass none but the statistics
// commands, as the case list in SSL_CTX_control does.
long session_statistic(const SSL_CTX *ctx, int cmd) {
  const auto &st = ctx->stats;
  switch (cmd) {
    case c::SESS_NUMBER:
      return ctx->sessions != nullptr ? static_cast<long>(lh_SSL_SESSION_num_items(ctx->sessions)) : 0;
    case c::SESS_CONNECT: return st.sess_connect;
    case c::SESS_CONNECT_GOOD: return st.sess_connect_good;
    case c::SESS_CONNECT_RENEGOTIATE: return st.sess_connect_renegotiate;
    case c::SESS_ACCEPT: return st.sess_accept;
    case c::SESS_ACCEPT_GOOD: return st.sess_accept_good;
    case c::SESS_ACCEPT_RENEGOTIATE: return st.sess_accept_renegotiate;
    case c::SESS_HIT: return st.sess_hit;
    case c::SESS_CB_HIT: return st.sess_cb_hit;
    case c::SESS_MISSES: return st.sess_miss;
    case c::SESS_TIMEOUTS: return st.sess_timeout;
    default: return st.sess_cache_full;
  }
}

}  // namespace

namespace krvn::ssl {

// Raises an error and returns 0, so reaching it is visible on the error queue rather than passing
// for a quiet refusal.
long waiting_command() {
  ERR_raise(ERR_LIB_SSL, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
  return 0;
}

}  // namespace krvn::ssl

extern "C" {

// Zero clears the bound. A number outside the known versions returns 0, while a known one returns
// 1 even when it is not stored: a method fixed to one version, or one of the other kind, leaves
// *bound alone. A TLS 1.2 bound given to a DTLS_ANY_VERSION method thus succeeds without effect.
int ssl_set_version_bound(int method_version, int version, int *bound) {
  if (version == 0) {
    *bound = 0;
    return 1;
  }
  bool tls = version >= SSL3_VERSION && version <= TLS1_3_VERSION;
  // DTLS numbers run downwards as versions rise, 0xFEFF for 1.0 and 0xFEFD for 1.2, so the newer
  // version is the lower end of the range.
  bool dtls = version == DTLS1_BAD_VER || (version >= DTLS1_2_VERSION && version <= DTLS1_VERSION);
  if (!tls && !dtls) return 0;
  if ((method_version == TLS_ANY_VERSION && tls) || (method_version == DTLS_ANY_VERSION && dtls)) *bound = version;
  return 1;
}

// With no_quic zero, a QUIC object's command goes straight to its method. A nonzero no_quic skips
// that step and tries the commands of the connection beneath it, which avoids going round in
// circles when the QUIC side itself calls in.
long krvn_ctrl_internal(SSL *s, int cmd, long larg, void *parg, int no_quic) {
  if (s == nullptr) return 0;
  if (!no_quic && SSL_is_quic(s)) return krvn_call(s->method->ssl_ctrl, s, cmd, larg, parg);
  SSL_CONNECTION *sc = connection_of(s);
  if (sc == nullptr) return 0;
  bool handled = false;
  long r = connection_command(sc, cmd, larg, parg, handled);
  if (handled) return r;
  // Reached for a QUIC object when no_quic was set and the command is still open. The call starts
  // again on the connection's own object with no_quic zero, so that object's type and method
  // decide where it goes.
  if (SSL_is_quic(s)) return krvn_ctrl_internal(&sc->ssl, cmd, larg, parg, 0);
  return krvn_call(s->method->ssl_ctrl, s, cmd, larg, parg);
}

long SSL_control(SSL *s, int cmd, long larg, void *parg) { return krvn_ctrl_internal(s, cmd, larg, parg, 0); }

long SSL_CTX_control(SSL_CTX *ctx, int cmd, long larg, void *parg) {
  if (ctx == nullptr) {
    // Without a context, a groups or signature algorithm list is parsed with null destinations.
    // Nothing is stored, and the answer tells whether the string is acceptable.
    switch (cmd) {
      case c::SET_GROUPS_LIST:
        return tls1_set_groups_list(nullptr, nullptr, nullptr, static_cast<const char *>(parg));
      case c::SET_SIGALGS_LIST:
      case c::SET_CLIENT_SIGALGS_LIST:
        return tls1_set_sigalgs_list(nullptr, nullptr, static_cast<const char *>(parg), 0);
      default:
        return 0;
    }
  }
  long r = 0;
  switch (cmd) {
    case c::SET_MSG_CALLBACK_ARG:
      ctx->msg_callback_arg = parg;
      return 1;
    case c::SESS_NUMBER:
    case c::SESS_CONNECT:
    case c::SESS_CONNECT_GOOD:
    case c::SESS_CONNECT_RENEGOTIATE:
    case c::SESS_ACCEPT:
    case c::SESS_ACCEPT_GOOD:
    case c::SESS_ACCEPT_RENEGOTIATE:
    case c::SESS_HIT:
    case c::SESS_CB_HIT:
    case c::SESS_MISSES:
    case c::SESS_TIMEOUTS:
    case c::SESS_CACHE_FULL:
      return session_statistic(ctx, cmd);
    case c::MODE:
      // Answers with the whole new mode word, whereas the cache and read-ahead setters below
      // answer with the value they replace.
      return static_cast<long>(ctx->mode |= static_cast<uint32_t>(larg));
    case c::GET_READ_AHEAD:
      return ctx->read_ahead;
    case c::SET_READ_AHEAD:
      r = ctx->read_ahead;
      ctx->read_ahead = static_cast<int>(larg);
      return r;
    case c::SET_SESS_CACHE_SIZE:
      // A negative size would become a huge limit in the cast to size_t, so it is refused and the
      // old limit stays.
      if (larg < 0) return 0;
      r = static_cast<long>(ctx->session_cache_size);
      ctx->session_cache_size = static_cast<size_t>(larg);
      return r;
    case c::GET_SESS_CACHE_SIZE:
      return static_cast<long>(ctx->session_cache_size);
    case c::SET_SESS_CACHE_MODE:
      r = static_cast<long>(ctx->session_cache_mode);
      ctx->session_cache_mode = static_cast<uint32_t>(larg);
      return r;
    case c::GET_SESS_CACHE_MODE:
      return static_cast<long>(ctx->session_cache_mode);
    case c::CERT_FLAGS:
    case c::CLEAR_CERT_FLAGS:
      return krvn::ssl::change_cert_flags(ctx->cert, cmd == c::CERT_FLAGS, larg);
    case c::SET_MIN_PROTO_VERSION:
    case c::SET_MAX_PROTO_VERSION:
      return set_bound(static_cast<int>(ctx->method->version), ctx->min_proto_version, ctx->max_proto_version,
                       cmd == c::SET_MIN_PROTO_VERSION, larg);
    default:
      // The shared commands come after the context's own cases, and what they do not know goes to
      // the method's slot. r may be 0 for a refused value, which is returned as it is.
      if (record_size_command(*ctx, cmd, larg, r)) return r;
      return krvn_call(ctx->method->ssl_ctx_ctrl, ctx, cmd, larg, parg);
  }
}

// Function pointers travel as void (*)(void), since an object pointer such as parg need not hold
// one. The receiver must cast back to the exact type for cmd before calling.
long SSL_callback_ctrl(SSL *s, int cmd, void (*fp)(void)) {
  if (s == nullptr) return 0;
  return krvn_call(s->method->ssl_callback_ctrl, s, cmd, fp);
}

long SSL_CTX_callback_ctrl(SSL_CTX *ctx, int cmd, void (*fp)(void)) {
  if (ctx == nullptr) return 0;
  // The message callback is settled here for a context; for a connection the same command goes to
  // the method's slot.
  if (cmd == c::SET_MSG_CALLBACK) {
    ctx->msg_callback = reinterpret_cast<krvn_ssl_msg_cb>(fp);
    return 1;
  }
  return krvn_call(ctx->method->ssl_ctx_callback_ctrl, ctx, cmd, fp);
}

void SSL_set_msg_callback(SSL *s, krvn_ssl_msg_cb cb) {
  SSL_callback_ctrl(s, c::SET_MSG_CALLBACK, reinterpret_cast<void (*)(void)>(cb));
}

void SSL_CTX_set_msg_callback(SSL_CTX *ctx, krvn_ssl_msg_cb cb) { ctx->msg_callback = cb; }

void SSL_set_not_resumable_session_callback(SSL *s, krvn_ssl_not_resumable_cb cb) {
  SSL_callback_ctrl(s, c::SET_NOT_RESUMABLE_SESS_CB, reinterpret_cast<void (*)(void)>(cb));
}

void SSL_CTX_set_not_resumable_session_callback(SSL_CTX *ctx, krvn_ssl_not_resumable_cb cb) {
  SSL_CTX_callback_ctrl(ctx, c::SET_NOT_RESUMABLE_SESS_CB, reinterpret_cast<void (*)(void)>(cb));
}

uint64_t SSL_CTX_get_options(const SSL_CTX *ctx) { return ctx->options; }
// Both changers answer with the new word, not the old one: 5 with 2 set gives 7, and clearing 1
// from that gives 6.
uint64_t SSL_CTX_set_options(SSL_CTX *ctx, uint64_t op) { return ctx->options |= op; }
uint64_t SSL_CTX_clear_options(SSL_CTX *ctx, uint64_t op) { return ctx->options &= ~op; }

uint64_t SSL_get_options(const SSL *s) {
  if (krvn::ssl::is_quic_object(s)) return krvn_quic_get_options(s);
  const SSL_CONNECTION *sc = connection_of(s);
  return sc != nullptr ? sc->options : 0;
}

}  // extern "C"

namespace {

// Both record layers follow every change of the option word.
uint64_t change_options(SSL *s, uint64_t set, uint64_t clear) {
  SSL_CONNECTION *sc = krvn::ssl::tls_connection_only(s);
  if (sc == nullptr) return 0;
  // Setting comes before clearing, so a bit present in both masks ends up cleared. SSL_set_options
  // and SSL_clear_options each pass 0 for the other mask.
  sc->options = (sc->options | set) & ~clear;
  uint64_t options = sc->options;
  KRVN_PARAM p = KRVN_PARAM_construct_uint64("options", &options);
  tell_layer(sc->rlayer.rrlmethod, sc->rlayer.rrl, p);
  tell_layer(sc->rlayer.wrlmethod, sc->rlayer.wrl, p);
  return sc->options;
}

}  // namespace

extern "C" {

uint64_t SSL_set_options(SSL *s, uint64_t op) {
  if (krvn::ssl::is_quic_object(s)) return krvn_quic_set_options(s, op);
  return change_options(s, op, 0);
}

uint64_t SSL_clear_options(SSL *s, uint64_t op) {
  if (krvn::ssl::is_quic_object(s)) return krvn_quic_clear_options(s, op);
  return change_options(s, 0, op);
}

void SSL_set_read_ahead(SSL *s, int yes) {
  SSL_CONNECTION *sc = krvn::ssl::tls_connection_only(s);
  if (sc == nullptr) return;
  sc->rlayer.read_ahead = yes;
  int value = yes;
  // Reading ahead concerns incoming data, so the read layer alone is told. The value is stored
  // first, so that a layer made later can take it from there.
  tell_layer(sc->rlayer.rrlmethod, sc->rlayer.rrl, KRVN_PARAM_construct_int("read_ahead", &value));
}

int SSL_get_read_ahead(const SSL *s) {
  // The lookup takes a non-const pointer; the cast serves that, and the connection is just read
  // here.
  const SSL_CONNECTION *sc = krvn::ssl::tls_connection_only(const_cast<SSL *>(s));
  return sc != nullptr ? sc->rlayer.read_ahead : 0;
}

}  // extern "C"
