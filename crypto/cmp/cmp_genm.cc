// The general-message operations: each asks the server for one kind of
// information with a genm and checks what the genp brings back before
// handing it out. Certificates offered as new trust anchors must prove
// themselves against the anchor the caller already holds.
#include <cstdint>
#include <ctime>

#include "include/internal/cmp.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/cmp.h"
#include "include/korvane/crmf.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_vfy.h"
#include "include/korvane/x509v3.h"
#include "runtime/runtime.h"

namespace {

using Itav = krvn::Owned<KRVN_CMP_ITAV, KRVN_CMP_ITAV_free>;
void free_itavs(KORVANE_STACK_OF(KRVN_CMP_ITAV) *itavs) { sk_KRVN_CMP_ITAV_pop_free(itavs, KRVN_CMP_ITAV_free); }
using Itavs = krvn::Owned<KORVANE_STACK_OF(KRVN_CMP_ITAV), free_itavs>;
using krvn::cmp::Certs;
using Cert = krvn::Owned<X509, X509_free>;
using Store = krvn::Owned<X509_STORE, X509_STORE_free>;
using StoreCtx = krvn::Owned<X509_STORE_CTX, X509_STORE_CTX_free>;
void free_crlstatus_list(KORVANE_STACK_OF(KRVN_CMP_CRLSTATUS) *list) {
  sk_KRVN_CMP_CRLSTATUS_pop_free(list, KRVN_CMP_CRLSTATUS_free);
}
using CrlStatusList = krvn::Owned<KORVANE_STACK_OF(KRVN_CMP_CRLSTATUS), free_crlstatus_list>;
using CrlStatus = krvn::Owned<KRVN_CMP_CRLSTATUS, KRVN_CMP_CRLSTATUS_free>;
using Text = krvn::OwnedBytes<char>;

// get_genm_itav compares these with what OBJ_obj2nid returns for a received infoType, so they must
// agree with the object table; with a wrong number a suitable reply would be skipped as the wrong
// type.
constexpr int kNidCaCerts = 1223;
constexpr int kNidRootCaKeyUpdate = 1224;
constexpr int kNidCertReqTemplate = 1225;
constexpr int kNidCrls = 1257;
constexpr size_t kTypeBufferSize = 128;

// A macro rather than a function so that __func__ and __LINE__ name the place that logs, and so
// that one level word yields both the constant and its text. krvn_X509_check picks its level at
// run time and therefore calls krvn_cmp_print_log directly.
#define GENM_LOG(level, ctx, ...) \
  krvn_cmp_print_log(KRVN_CMP_LOG_##level, (ctx), __func__, KRVN_FILE, __LINE__, #level, __VA_ARGS__)

// Appends the ITAV's type as text (names allowed) to buf, "<unknown>" when
// it cannot be rendered.
void append_type(char *buf, size_t size, const KRVN_CMP_ITAV *itav) {
  size_t len = 0;
  while (buf[len] != '\0') len++;
  // At least one character and the terminator must fit. With the 24-character prefix that
  // get_genm_itav puts in its 128-byte buffer, 104 bytes remain for the type and its terminator.
  if (len + 1 >= size) return;
  if (OBJ_obj2txt(buf + len, static_cast<int>(size - len), KRVN_CMP_ITAV_get0_type(itav), 0) <= 0) {
    buf[len] = '\0';
    BIO_snprintf(buf + len, size - len, "%s", "<unknown>");
  }
}

// The shared exchange: the ITAV of the expected type from the genp.
KRVN_CMP_ITAV *get_genm_itav(KRVN_CMP_CTX *ctx, KRVN_CMP_ITAV *req, int expected, const char *desc) {
  // Takes ownership of req before the first check, so that the early returns free it; callers must
  // not touch req after the call, whatever the result.
  Itav owned_req(req);
  KRVN_RAISE_RETURN_IF(ctx == nullptr, ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, nullptr);
  if (KRVN_CMP_CTX_get_status(ctx) != KRVN_CMP_PKISTATUS_unspecified) {
    ERR_raise_data(ERR_LIB_CMP, CMP_R_UNCLEAN_CTX, "%s",
                   "client context in unsuitable state; should call CMPclient_reinit() before");
    return nullptr;
  }
  if (KRVN_CMP_CTX_push0_genm_ITAV(ctx, owned_req.get()) == 0) return nullptr;
  // The push has succeeded and the context now owns the request. Releasing earlier would leak it
  // when the push fails, and not releasing at all would free it twice.
  owned_req.release();
  Itavs itavs(KRVN_CMP_exec_GENM_ses(ctx));
  if (!itavs) {
    if (KRVN_CMP_CTX_get_status(ctx) != KRVN_CMP_PKISTATUS_request)
      ERR_raise_data(ERR_LIB_CMP, CMP_R_GETTING_GENP, "with infoType %s", desc);
    return nullptr;
  }
  const int n = sk_KRVN_CMP_ITAV_num(itavs.get());
  if (n <= 0) {
    ERR_raise_data(ERR_LIB_CMP, CMP_R_INVALID_GENP,
                   "response on genm requesting infoType %s does not include suitable value", desc);
    return nullptr;
  }
  if (n > 1)
    GENM_LOG(WARNING, ctx, "response on genm contains %d ITAVs; will use the first ITAV with infoType id-it-%s", n,
             desc);
  // Shifting takes each ITAV off the list, so it has a single owner: the local wrapper frees a
  // mismatch, release() hands a match to the caller, and the list's wrapper frees what is left.
  // Given the types X, caCerts, caCerts with caCerts expected, X is logged and dropped, the second
  // is returned and the third is freed unread.
  while (sk_KRVN_CMP_ITAV_num(itavs.get()) > 0) {
    Itav itav(sk_KRVN_CMP_ITAV_shift(itavs.get()));
    if (OBJ_obj2nid(KRVN_CMP_ITAV_get0_type(itav.get())) == expected) return itav.release();
    char name[kTypeBufferSize] = "genp contains InfoType '";
    append_type(name, sizeof name, itav.get());
    GENM_LOG(WARNING, ctx, "%s' while expecting 'id-it-%s'", name, desc);
  }
  ERR_raise_data(ERR_LIB_CMP, CMP_R_INVALID_GENP, "could not find any ITAV for %s", desc);
  return nullptr;
}

// Reports a certificate outside its validity or not fit to be a CA; 1 for
// a finding.
int krvn_X509_check(const KRVN_CMP_CTX *ctx, const char *source, X509 *cert, const X509_VERIFY_PARAM *vpm) {
  // The level only changes how a finding is logged. It counts the same in the result, so
  // KRVN_CMP_get1_caCerts refuses the list even when just warnings were written.
  const int level = KRVN_CMP_CTX_get0_trustedStore(ctx) != nullptr ? KRVN_CMP_LOG_ERR : KRVN_CMP_LOG_WARNING;
  const char *level_str = level == KRVN_CMP_LOG_ERR ? "ERR" : "WARN";
  const char *finding = nullptr;
  // vpm may be null, in which case the current time is used; otherwise a check time set in the
  // parameters applies. A positive result means past notAfter, a negative one before notBefore,
  // and zero raises no finding.
  const int in_time = X509_cmp_timeframe(vpm, X509_get0_notBefore(cert), X509_get0_notAfter(cert));
  if (in_time != 0) finding = in_time > 0 ? "has expired" : "not yet valid";
  int found = 0;
  Text subject(X509_NAME_oneline(X509_get0_subject_name(cert), nullptr, 0));
  const char *subj = subject ? subject.get() : "<unknown>";
  if (finding != nullptr) {
    krvn_cmp_print_log(level, ctx, __func__, KRVN_FILE, __LINE__, level_str,
                       "certificate from '%s' with subject '%s' %s", source, subj, finding);
    found = 1;
  }
  const uint32_t flags = X509_cached_extension_flags(cert);
  // Version 1 certificates have no extensions and so cannot carry a CA mark; either flag is enough
  // to pass. An expired certificate that is also no CA gets two log lines but still returns 1.
  if ((flags & (EXFLAG_CA | EXFLAG_V1)) == 0) {
    krvn_cmp_print_log(level, ctx, __func__, KRVN_FILE, __LINE__, level_str,
                       "certificate from '%s' with subject '%s' %s", source, subj, "is not a CA cert");
    found = 1;
  }
  return found;
}

// Completes the chain of a self-signed target whose anchor is another
// (older or newer) root: the untrusted certificate links it to a store
// certificate that is accepted as its issuer.
int selfsigned_verify_cb(int ok, X509_STORE_CTX *store_ctx) {
  const int error = X509_STORE_CTX_error_code(store_ctx);
  const bool ours =
      ok == 0 && error == X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT && X509_STORE_CTX_get_error_depth(store_ctx) == 0;
  if (!ours) {
    // This callback displaces the one X509_STORE_CTX_init takes over from the store, so results it
    // does not handle itself are passed on to the store's callback, or left as they are when there
    // is none.
    X509_STORE_CTX_verify_cb store_cb = X509_STORE_get_verify_cb(X509_STORE_CTX_get0_store(store_ctx));
    return store_cb != nullptr ? krvn_call(store_cb, ok, store_ctx) : ok;
  }
  KORVANE_STACK_OF(X509) *chain = X509_STORE_CTX_get0_built_chain(store_ctx);
  KORVANE_STACK_OF(X509) *untrusted = X509_STORE_CTX_get0_untrusted(store_ctx);
  for (int i = 0; i < sk_X509_num(untrusted); i++) {
    X509 *cert = sk_X509_value(untrusted, i);
    if (X509_add_ref(cert) == 0) return 0;
    if (sk_X509_push(chain, cert) == 0) {
      X509_free(cert);
      return 0;
    }
  }
  // This is the last untrusted certificate, or the target itself when none was supplied. For
  // newWithNew checked against oldWithOld the chain is now newWithNew, newWithOld, and the search
  // below adds oldWithOld.
  X509 *last = sk_X509_value(chain, sk_X509_num(chain) - 1);
  X509_STORE_CTX_check_issued_fn check_issued = X509_STORE_CTX_get_check_issued(store_ctx);
  Certs anchors(X509_STORE_get1_all_certs(X509_STORE_CTX_get0_store(store_ctx)));
  for (int i = 0; i < sk_X509_num(anchors.get()); i++) {
    X509 *issuer = sk_X509_value(anchors.get(), i);
    if (krvn_call(check_issued, store_ctx, last, issuer) == 0) continue;
    if (X509_add_ref(issuer) == 0) return 0;
    if (sk_X509_push(chain, issuer) == 0) {
      X509_free(issuer);
      return 0;
    }
    // Tells X509_verify_cert to carry on with the completed chain. This only settles who the
    // issuer is; the remaining checks of the verification still follow.
    return 1;
  }
  return 0;
}

bool verify_ss_cert(const KRVN_CMP_CTX *ctx, X509_STORE *store, KORVANE_STACK_OF(X509) *untrusted, X509 *cert) {
  KRVN_RAISE_RETURN_IF(store == nullptr || cert == nullptr, ERR_LIB_CMP, ERR_R_PASSED_NULL_PARAMETER, false);
  StoreCtx csc(X509_STORE_CTX_new_ex(KRVN_CMP_CTX_get0_libctx(ctx), KRVN_CMP_CTX_get0_propq(ctx)));
  if (!csc || X509_STORE_CTX_init(csc.get(), store, cert, untrusted) == 0) return false;
  // Set after X509_STORE_CTX_init, which would otherwise overwrite it with the store's callback.
  X509_STORE_CTX_set_verify_callback(csc.get(), selfsigned_verify_cb);
  return X509_verify_cert(csc.get()) > 0;
}

// Validates cert against the anchor alone (copying the trust store's
// verification parameters), or against the trust store without anchor.
bool verify_ss_cert_trans(const KRVN_CMP_CTX *ctx, X509 *anchor, X509 *untrusted_cert, X509 *cert, const char *desc) {
  X509_STORE *trusted = KRVN_CMP_CTX_get0_trustedStore(ctx);
  Store own;
  X509_STORE *store = trusted;
  bool ok = true;
  if (anchor != nullptr) {
    // A fresh store holding just the anchor keeps other certificates in the trust store from
    // vouching for cert. own frees it on return, while trusted still belongs to the context.
    own.reset(X509_STORE_new());
    store = own.get();
    ok = own && (trusted == nullptr || X509_STORE_set1_param(store, X509_STORE_get0_param(trusted)) != 0) &&
         X509_STORE_add_cert(store, anchor) != 0;
  }
  Certs untrusted;
  if (ok && untrusted_cert != nullptr) {
    untrusted.reset(sk_X509_new_null());
    ok = untrusted && X509_add_ref(untrusted_cert) != 0;
    if (ok && sk_X509_push(untrusted.get(), untrusted_cert) == 0) {
      X509_free(untrusted_cert);
      ok = false;
    }
  }
  if (ok && verify_ss_cert(ctx, store, untrusted.get(), cert)) return true;
  ERR_raise_data(ERR_LIB_CMP, CMP_R_INVALID_ROOTCAKEYUPDATE, "failed to validate %s certificate received in genp %s",
                 desc, anchor != nullptr ? "with given certificate as trust anchor" : "using trust store");
  return false;
}

// A new reference to each certificate asked for; at a failure the ones
// handed out are given back.
bool hand_out(X509 *const *from, X509 **const *to, int n) {
  for (int i = 0; i < n; i++) {
    if (to[i] == nullptr || from[i] == nullptr) continue;
    if (X509_add_ref(from[i]) == 0) {
      for (int j = 0; j < i; j++) {
        if (to[j] == nullptr) continue;
        X509_free(*to[j]);
        *to[j] = nullptr;
      }
      return false;
    }
    *to[i] = from[i];
  }
  return true;
}

}  // namespace

extern "C" {

int KRVN_CMP_get1_caCerts(KRVN_CMP_CTX *ctx, KORVANE_STACK_OF(X509) * *out) {
  KRVN_RAISE_RETURN_IF(out == nullptr, ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, 0);
  *out = nullptr;
  Itav itav(get_genm_itav(ctx, KRVN_CMP_ITAV_new_caCerts(nullptr), kNidCaCerts, "caCerts"));
  if (!itav) return 0;
  KORVANE_STACK_OF(X509) *certs = nullptr;
  if (KRVN_CMP_ITAV_get0_caCerts(itav.get(), &certs) == 0) return 0;
  // A genp without certificates is a success with *out null, so callers must test *out as well as
  // the return value.
  if (certs == nullptr) return 1;

  X509_STORE *trusted = KRVN_CMP_CTX_get0_trustedStore(ctx);
  X509_VERIFY_PARAM *vpm = trusted != nullptr ? X509_STORE_get0_param(trusted) : nullptr;
  int findings = 0;
  // Runs through the whole list instead of stopping at the first finding, so that each unfit
  // certificate is logged; a single one is enough to refuse them all.
  for (int i = 0; i < sk_X509_num(certs); i++) findings += krvn_X509_check(ctx, "genp", sk_X509_value(certs, i), vpm);
  if (findings != 0) return 0;
  Certs list(sk_X509_new_reserve(nullptr, sk_X509_num(certs)));
  // certs belongs to itav, which is freed on return, hence the new references. Duplicates are
  // dropped: A, B, A comes out as A, B.
  if (!list || X509_add_certs(list.get(), certs, X509_ADD_FLAG_UP_REF | X509_ADD_FLAG_NO_DUP) == 0) return 0;
  *out = list.release();
  return 1;
}

int KRVN_CMP_get1_rootCaKeyUpdate(KRVN_CMP_CTX *ctx, const X509 *oldWithOld, X509 **newWithNew, X509 **newWithOld,
                                  X509 **oldWithNew) {
  KRVN_RAISE_RETURN_IF(newWithNew == nullptr, ERR_LIB_CMP, ERR_R_PASSED_NULL_PARAMETER, 0);
  *newWithNew = nullptr;
  Itav itav(get_genm_itav(ctx, KRVN_CMP_ITAV_new_rootCaCert(oldWithOld), kNidRootCaKeyUpdate, "rootCaKeyUpdate"));
  if (!itav) return 0;
  X509 *nwn = nullptr;
  X509 *nwo = nullptr;
  X509 *own = nullptr;
  if (KRVN_CMP_ITAV_get0_rootCaKeyUpdate(itav.get(), &nwn, &nwo, &own) == 0) return 0;
  if (nwn == nullptr) return 1;

  Cert old_copy;
  // The verification helpers take a non-const X509, so they work on a copy. Without oldWithOld the
  // copy stays null, and verify_ss_cert_trans then falls back to the context's trust store.
  if (oldWithOld != nullptr) {
    old_copy.reset(X509_dup(oldWithOld));
    if (!old_copy) return 0;
  }
  // Each failure is recorded here too, naming the operation that refused the update.
  KRVN_RAISE_RETURN_IF(!verify_ss_cert_trans(ctx, old_copy.get(), nwo, nwn, "newWithNew"), ERR_LIB_CMP,
                       CMP_R_INVALID_ROOTCAKEYUPDATE, 0);
  // The reverse direction: newWithNew is now the anchor and oldWithNew links the old root to it.
  // The order matters, as nwn must not serve as an anchor before it has been verified itself. The
  // check is skipped when either old certificate is absent.
  KRVN_RAISE_RETURN_IF(old_copy && own != nullptr && !verify_ss_cert_trans(ctx, nwn, own, old_copy.get(), "oldWithOld"),
                       ERR_LIB_CMP, CMP_R_INVALID_ROOTCAKEYUPDATE, 0);

  X509 *const from[] = {nwn, nwo, own};
  X509 **const to[] = {newWithNew, newWithOld, oldWithNew};
  return hand_out(from, to, 3) ? 1 : 0;
}

int KRVN_CMP_get1_certReqTemplate(KRVN_CMP_CTX *ctx, KRVN_CRMF_CERTTEMPLATE **certTemplate, KRVN_CMP_ATAVS **keySpec) {
  if (keySpec != nullptr) *keySpec = nullptr;
  KRVN_RAISE_RETURN_IF(certTemplate == nullptr, ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, 0);
  *certTemplate = nullptr;
  KRVN_CMP_ITAV *req = KRVN_CMP_ITAV_new0_certReqTemplate(nullptr, nullptr);
  KRVN_RAISE_RETURN_IF(req == nullptr, ERR_LIB_CMP, CMP_R_GENERATE_CERTREQTEMPLATE, 0);
  Itav itav(get_genm_itav(ctx, req, kNidCertReqTemplate, "certReqTemplate"));
  if (!itav) return 0;
  return KRVN_CMP_ITAV_get1_certReqTemplate(itav.get(), certTemplate, keySpec);
}

int KRVN_CMP_get1_crlUpdate(KRVN_CMP_CTX *ctx, const X509 *crlcert, const X509_CRL *last_crl, X509_CRL **crl) {
  KRVN_RAISE_RETURN_IF(crl == nullptr, ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, 0);
  *crl = nullptr;
  CrlStatus status(KRVN_CMP_CRLSTATUS_create(last_crl, crlcert, 1));
  KRVN_RAISE_RETURN_IF(!status, ERR_LIB_CMP, CMP_R_ERROR_CREATING_CRLSTATUS, 0);
  CrlStatusList list(sk_KRVN_CMP_CRLSTATUS_new_reserve(nullptr, 1));
  KRVN_RAISE_RETURN_IF(!list || sk_KRVN_CMP_CRLSTATUS_push(list.get(), status.get()) == 0, ERR_LIB_CMP,
                       CMP_R_ERROR_CREATING_CRLSTATUS, 0);
  // Ownership climbs one level at a time: status into list, list into req, req into get_genm_itav.
  // Each wrapper lets go only after the next owner has accepted, so a failure on the way frees
  // everything exactly once.
  status.release();
  KRVN_CMP_ITAV *req = KRVN_CMP_ITAV_new0_crlStatusList(list.get());
  if (req == nullptr) return 0;
  list.release();
  Itav itav(get_genm_itav(ctx, req, kNidCrls, "crl"));
  if (!itav) return 0;
  KORVANE_STACK_OF(X509_CRL) *crls = nullptr;
  if (KRVN_CMP_ITAV_get0_crls(itav.get(), &crls) == 0) return 0;
  if (crls == nullptr) return 1;
  const int n = sk_X509_CRL_num(crls);
  // When a list is present it must hold exactly one CRL, as there is a single output to fill; an
  // empty list and a list of two both fail.
  if (n != 1) {
    ERR_raise_data(ERR_LIB_CMP, CMP_R_INVALID_GENP, "Unexpected number of CRLs in genp: %d", n);
    return 0;
  }
  X509_CRL *only = sk_X509_CRL_value(crls, 0);
  if (X509_CRL_add_ref(only) == 0) return 0;
  *crl = only;
  return 1;
}

}  // extern "C"
