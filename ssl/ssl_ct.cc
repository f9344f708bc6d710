// Certificate transparency on a connection: the validation callback or
// one of the two built-in policies, the peer's SCTs from its extension,
// its stapled OCSP response and its certificate, and the check the
// handshake runs once the chain has verified.
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/internal/ssl_ctrl.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/ocsp.h"
#include "runtime/runtime.h"
#include "ssl/ssl_local.h"

namespace {

// The two numbers name different places: 951 is looked up among the peer certificate's own
// extensions, 954 among those of a single OCSP response. Swapped, both lookups would find nothing
// and the sources would silently count as empty.
constexpr int kNidCtPrecertScts = 951;
constexpr int kNidCtCertScts = 954;
constexpr long kStatusTypeOcsp = 1;

// Accepts whatever was gathered, an empty list included. evaluate still runs SCT_LIST_validate
// before the policy, so a failure of the validation itself ends the handshake under this policy
// too.
int ct_permissive(const CT_POLICY_EVAL_CTX *, const KORVANE_STACK_OF(SCT) *, void *) { return 1; }

// One valid SCT is enough: with statuses invalid, valid, unknown it returns 1 at index 1. It reads
// the status SCT_LIST_validate left on the SCTs, so it has to run after that call. A null or empty
// list falls through to the error.
int ct_strict(const CT_POLICY_EVAL_CTX *, const KORVANE_STACK_OF(SCT) *scts, void *) {
  int count = scts != nullptr ? sk_SCT_num(scts) : 0;
  for (int i = 0; i < count; ++i)
    if (SCT_get_validation_status(sk_SCT_value(scts, i)) == SCT_VALIDATION_STATUS_VALID) return 1;
  ERR_raise(ERR_LIB_SSL, SSL_R_NO_VALID_SCTS);
  return 0;
}

// Whether an application extension handler already answers for the SCT
// extension the callback needs for itself.
bool sct_extension_taken(const SSL_CTX *ctx) {
  // The handler is looked up on the context, which is why the connection's setter passes s->ctx
  // here.
  return SSL_CTX_has_client_custom_ext(ctx, TLSEXT_TYPE_signed_certificate_timestamp) != 0;
}

// Whatever is not the permissive mode becomes strict, so callers check the number with valid_mode
// first.
ssl_ct_validation_cb policy_of(int mode) { return mode == SSL_CT_VALIDATION_PERMISSIVE ? ct_permissive : ct_strict; }

// func is the name of the public call, so that the queued error points at what the application
// called and not at this helper.
bool valid_mode(int mode, const char *func) {
  if (mode == SSL_CT_VALIDATION_PERMISSIVE || mode == SSL_CT_VALIDATION_STRICT) return true;
  KRVN_RAISE_FOR(func, ERR_LIB_SSL, SSL_R_INVALID_CT_VALIDATION_TYPE);
  return false;
}

// Moves every SCT of src onto *dst, marked with where it came from: the
// count moved, or -1.
int ct_move_scts(KORVANE_STACK_OF(SCT) **dst, KORVANE_STACK_OF(SCT) *src, sct_source_t origin) {
  // The list is made by the first source that has something to add, and later sources append to
  // the same one.
  if (*dst == nullptr && (*dst = sk_SCT_new_null()) == nullptr) {
    ERR_raise(ERR_LIB_SSL, ERR_R_CRYPTO_LIB);
    return -1;
  }
  int moved = 0;
  // Popping takes from the end, so A, B, C on src arrive on *dst as C, B, A. An SCT that could not
  // be marked or pushed is on neither list at that moment and must be freed here; those still on
  // src stay with its owner.
  while (SCT *sct = sk_SCT_pop(src)) {
    if (SCT_set_source(sct, origin) != 1 || sk_SCT_push(*dst, sct) <= 0) {
      SCT_free(sct);
      return -1;
    }
    ++moved;
  }
  return moved;
}

using OwnedScts = krvn::Owned<KORVANE_STACK_OF(SCT), SCT_LIST_free>;
using OwnedResponse = krvn::Owned<OCSP_RESPONSE, OCSP_RESPONSE_free>;
using OwnedBasic = krvn::Owned<OCSP_BASICRESP, OCSP_BASICRESP_free>;
using OwnedEvalCtx = krvn::Owned<CT_POLICY_EVAL_CTX, CT_POLICY_EVAL_CTX_free>;

// Takes ownership of list: the stack, and any SCTs a failed move left on it, are freed when owned
// goes out of scope. A null list succeeds with nothing added, so a source without SCTs does not
// fail the gathering.
bool move_list(SSL_CONNECTION *s, KORVANE_STACK_OF(SCT) *list, sct_source_t origin) {
  OwnedScts owned(list);
  return !owned || ct_move_scts(&s->scts, owned.get(), origin) >= 0;
}

bool gather_from_extension(SSL_CONNECTION *s) {
  if (s->ext_scts == nullptr) return true;
  const unsigned char *p = s->ext_scts;
  // The decoder advances the pointer it is given, so it gets the copy p and s->ext_scts keeps
  // pointing at the start of its buffer.
  KORVANE_STACK_OF(SCT) *list = o2i_SCT_LIST(nullptr, &p, s->ext_scts_len);
  return move_list(s, list, SCT_SOURCE_TLS_EXTENSION);
}

bool gather_from_ocsp(SSL_CONNECTION *s) {
  if (s->ext.ocsp.resp == nullptr) return true;
  const unsigned char *p = s->ext.ocsp.resp;
  OwnedResponse rsp(d2i_OCSP_RESPONSE(nullptr, &p, static_cast<long>(s->ext.ocsp.resp_len)));
  // Unlike a null SCT list, a response that does not decode or holds no basic response fails the
  // gathering.
  if (!rsp) return false;
  OwnedBasic br(OCSP_response_get1_basic(rsp.get()));
  if (!br) return false;
  // A response can hold several single responses, and the SCTs of each are added under the same
  // source mark.
  for (int i = 0; i < OCSP_resp_count(br.get()); ++i) {
    OCSP_SINGLERESP *single = OCSP_resp_get0(br.get(), i);
    if (single == nullptr) continue;
    auto *list = static_cast<KORVANE_STACK_OF(SCT) *>(
        OCSP_SINGLERESP_get1_ext_d2i(single, kNidCtCertScts, nullptr, nullptr));
    if (!move_list(s, list, SCT_SOURCE_OCSP_STAPLED_RESPONSE)) return false;
  }
  return true;
}

bool gather_from_certificate(SSL_CONNECTION *s) {
  X509 *peer = s->session != nullptr ? s->session->peer : nullptr;
  if (peer == nullptr) return true;
  auto *list = static_cast<KORVANE_STACK_OF(SCT) *>(X509_get_ext_decoded(peer, kNidCtPrecertScts, nullptr, nullptr));
  return move_list(s, list, SCT_SOURCE_X509V3_EXTENSION);
}

// CT is not asked of a peer whose key a DANE-TA or DANE-EE record vouched for.
bool dane_authenticated(const SSL_CONNECTION *s) {
  // Having records is not enough: mtlsa must name the one that matched, and its usage decides. A
  // match on a PKIX usage still leaves CT to be checked.
  const SSL_DANE *dane = &s->dane;
  return dane->trecs != nullptr && sk_danetls_record_num(dane->trecs) > 0 && dane->mtlsa != nullptr &&
         (dane->mtlsa->usage == kDaneUsageDaneTa || dane->mtlsa->usage == kDaneUsageDaneEe);
}

// The policy's verdict on the peer's SCTs: 1, or 0 with the handshake failed.
int evaluate(SSL_CONNECTION *s, X509 *peer, X509 *issuer) {
  SSL_CTX *ctx = s->ssl.ctx;
  OwnedEvalCtx eval(CT_POLICY_EVAL_CTX_new_ex(ctx->libctx, ctx->propq));
  if (!eval) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_CT_LIB);
    return 0;
  }
  CT_POLICY_EVAL_CTX_set1_cert(eval.get(), peer);
  CT_POLICY_EVAL_CTX_set1_issuer(eval.get(), issuer);
  // The store is lent and stays the context's, so eval must not outlive it.
  CT_POLICY_EVAL_CTX_set_shared_CTLOG_STORE(eval.get(), ctx->ctlog_store);
  // The time goes from nanoseconds to whole seconds and then to milliseconds, the unit of SCT
  // timestamps: 1,500,000,000 gives 1, then 1000.
  CT_POLICY_EVAL_CTX_set_time(eval.get(), s->session->time / 1000000000u * 1000u);

  const KORVANE_STACK_OF(SCT) *scts = SSL_get0_peer_scts(&s->ssl);
  // A negative result means the validation itself failed. Zero, where some SCT did not validate,
  // goes on to the callback, because judging that is the policy's part.
  if (SCT_LIST_validate(scts, eval.get()) < 0) {
    KRVN_SSLFATAL(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_SCT_VERIFICATION_FAILED);
    return 0;
  }
  int ret = krvn_call(s->ct_validation_callback, static_cast<const CT_POLICY_EVAL_CTX *>(eval.get()), scts,
                      s->ct_validation_callback_arg);
  if (ret <= 0) {
    KRVN_SSLFATAL(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_CALLBACK_FAILED);
    return 0;
  }
  return 1;
}

}  // namespace

extern "C" {

int SSL_CTX_set_ct_validation_callback(SSL_CTX *ctx, ssl_ct_validation_cb callback, void *arg) {
  // A null callback switches the check off and needs no extension, so it is accepted even when a
  // handler is installed.
  KRVN_RAISE_RETURN_IF(callback != nullptr && sct_extension_taken(ctx), ERR_LIB_SSL,
                       SSL_R_CUSTOM_EXT_HANDLER_ALREADY_INSTALLED, 0);
  ctx->ct_validation_callback = callback;
  ctx->ct_validation_callback_arg = arg;
  return 1;
}

int SSL_set_ct_validation_callback(SSL *s, ssl_ct_validation_cb callback, void *arg) {
  SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  if (sc == nullptr) return 0;
  // Both conditions are met before anything is stored, so a refusal leaves the former callback in
  // place. Switching off with a null callback does not withdraw an OCSP status request made
  // earlier.
  if (callback != nullptr) {
    KRVN_RAISE_RETURN_IF(sct_extension_taken(s->ctx), ERR_LIB_SSL, SSL_R_CUSTOM_EXT_HANDLER_ALREADY_INSTALLED, 0);
    // The SCTs a stapled OCSP response carries are one of the sources.
    if (SSL_control(s, krvn::ssl::ctrl::SET_TLSEXT_STATUS_REQ_TYPE, kStatusTypeOcsp, nullptr) == 0) return 0;
  }
  sc->ct_validation_callback = callback;
  sc->ct_validation_callback_arg = arg;
  return 1;
}

int SSL_CTX_enable_ct(SSL_CTX *ctx, int validation_mode) {
  if (!valid_mode(validation_mode, "SSL_CTX_enable_ct")) return 0;
  return SSL_CTX_set_ct_validation_callback(ctx, policy_of(validation_mode), nullptr);
}

int SSL_enable_ct(SSL *s, int validation_mode) {
  if (!valid_mode(validation_mode, "SSL_enable_ct")) return 0;
  return SSL_set_ct_validation_callback(s, policy_of(validation_mode), nullptr);
}

int SSL_ct_is_enabled(const SSL *s) {
  const SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  return sc != nullptr && sc->ct_validation_callback != nullptr ? 1 : 0;
}

int SSL_CTX_ct_is_enabled(const SSL_CTX *ctx) { return ctx->ct_validation_callback != nullptr ? 1 : 0; }

int SSL_CTX_set_default_ctlog_list_file(SSL_CTX *ctx) { return CTLOG_STORE_load_default_file(ctx->ctlog_store); }

int SSL_CTX_set_ctlog_list_file(SSL_CTX *ctx, const char *path) {
  return CTLOG_STORE_load_file(ctx->ctlog_store, path);
}

// Takes ownership of logs and frees the former store, so a pointer obtained earlier from
// SSL_CTX_get0_ctlog_store is no longer valid afterwards.
void SSL_CTX_set0_ctlog_store(SSL_CTX *ctx, CTLOG_STORE *logs) {
  CTLOG_STORE_free(ctx->ctlog_store);
  ctx->ctlog_store = logs;
}

const CTLOG_STORE *SSL_CTX_get0_ctlog_store(const SSL_CTX *ctx) { return ctx->ctlog_store; }

const KORVANE_STACK_OF(SCT) *SSL_get0_peer_scts(SSL *s) {
  SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  if (sc == nullptr) return nullptr;
  // The flag, not the pointer, tells that gathering is done: a peer without SCTs leaves scts null
  // with the flag set. The list remains the connection's, and callers must not free it.
  if (sc->scts_parsed) return sc->scts;
  if (!gather_from_extension(sc) || !gather_from_ocsp(sc) || !gather_from_certificate(sc)) return nullptr;
  sc->scts_parsed = 1;
  return sc->scts;
}

}  // extern "C"

extern "C" {

int ssl_validate_ct(SSL_CONNECTION *s) {
  X509 *peer = s->session != nullptr ? s->session->peer : nullptr;
  // Returning 1 here means CT was not asked, not that it passed. A chain of one certificate has no
  // issuer at index 1, which evaluate needs beside the peer's own certificate.
  if (s->ct_validation_callback == nullptr || peer == nullptr || s->verify_result != X509_V_OK ||
      sk_X509_num(s->verified_chain) <= 1)
    return 1;
  if (dane_authenticated(s)) return 1;
  int ret = evaluate(s, peer, sk_X509_value(s->verified_chain, 1));
  // Reaching this point required X509_V_OK, so the result is overwritten to let a later reader of
  // verify_result see the CT failure.
  if (ret == 0) s->verify_result = X509_V_ERR_NO_VALID_SCTS;
  return ret;
}

}  // extern "C"
