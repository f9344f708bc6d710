// Chain building: extends a context's one-certificate chain issuer by
// issuer, from the caller's untrusted certificates and the trust side,
// until it reaches a trust anchor, a dead end or the depth limit, and
// decides whether the result is trusted. Also the self-signed test and
// the plain-list trust source a context without a store uses.
#include "crypto/x509/x509_vfy_local.h"
#include "include/internal/dane.h"
#include "include/internal/err.h"
#include "include/internal/x509_purpose.h"
#include "include/internal/x509_vfy.h"
#include "include/korvane/err.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_vfy.h"
#include "include/korvane/x509err.h"
#include "include/korvane/x509v3.h"
#include "runtime/runtime.h"

namespace {

constexpr int kSearchUntrusted = 1;
constexpr int kSearchTrusted = 2;
constexpr int kSearchAlternate = 4;
constexpr int kMaxParamDepth = 0x3FFFFFFF;

// A DANE-TA match for the issuer just placed at depth. A negative answer
// ends chain building at once: left for a later step to replace, the
// error would read as a plain failure to find an issuer.
int check_dane_issuer(X509_STORE_CTX *ctx, int depth) {
  if ((krvn_x509_dane_usage_mask(ctx) & kDaneMaskTa) == 0 || depth <= 0) return X509_TRUST_UNTRUSTED;
  const int matched = krvn_x509_dane_match_cert(ctx, sk_X509_value(ctx->chain, depth), depth);
  if (matched < 0) return matched;
  if (matched == 0) return X509_TRUST_UNTRUSTED;
  ctx->num_untrusted = depth - 1;
  return X509_TRUST_TRUSTED;
}

// Whether cert is self-signed, as chain building asks it. A certificate
// the extension cache marks invalid, or whose key no method reads, is
// hostile input, not an internal fault: it counts as not self-signed, so
// that no issuer is found and the build ends in a refusal (20 for the
// target) rather than -1. Only a cache that could not be filled at all
// stays an internal error.
int chain_self_signed(X509 *cert) {
  if (X509_get0_public_key(cert) == nullptr) return 0;
  const int ss = X509_self_signed(cert, 0);
  if (ss >= 0) return ss;
  return (X509_cached_extension_flags(cert) & EXFLAG_SET) != 0 ? 0 : -1;
}

int internal_error(X509_STORE_CTX *ctx) {
  ERR_raise(ERR_LIB_X509, ERR_R_INTERNAL_ERROR);
  ctx->error = X509_V_ERR_UNSPECIFIED;
  return -1;
}

int out_of_memory(X509_STORE_CTX *ctx, int reason) {
  ERR_raise(ERR_LIB_X509, reason);
  ctx->error = X509_V_ERR_OUT_OF_MEM;
  return -1;
}

bool in_chain(const X509_STORE_CTX *ctx, const X509 *cert) {
  const int n = sk_X509_num(ctx->chain);
  for (int i = 0; i < n; i++)
    if (X509_compare_certs(sk_X509_value(ctx->chain, i), cert) == 0) return true;
  return false;
}

// A later notAfter wins; an unreadable one never replaces the kept one.
bool expires_later(const X509 *candidate, const X509 *kept) {
  return ASN1_TIME_compare(X509_get0_notAfter(candidate), X509_get0_notAfter(kept)) > 0;
}

X509 *find_issuer_in_list(X509_STORE_CTX *ctx, KORVANE_STACK_OF(X509) *list, X509 *cert) {
  X509 *kept = nullptr;
  const int n = sk_X509_num(list);
  for (int i = 0; i < n; i++) {
    X509 *candidate = sk_X509_value(list, i);
    if (krvn_call(ctx->check_issued, ctx, cert, candidate) == 0) continue;
    // A self-issued certificate alone in the chain may be its own issuer.
    const bool alone_self = sk_X509_num(ctx->chain) == 1 && X509_compare_certs(candidate, cert) == 0;
    if (!alone_self && in_chain(ctx, candidate)) continue;
    if (krvn_x509_check_cert_time(ctx, candidate, -1) != 0) return candidate;
    if (kept == nullptr || expires_later(candidate, kept)) kept = candidate;
  }
  return kept;
}

int lookup_leaf_in_store(X509_STORE_CTX *ctx, X509 *leaf, X509 **found) {
  *found = nullptr;
  ERR_set_mark();
  KORVANE_STACK_OF(X509) *certs = krvn_call(ctx->lookup_certs, ctx, X509_get0_subject_name(leaf));
  ERR_pop_to_mark();
  if (certs == nullptr) return -1;
  int result = 0;
  const int n = sk_X509_num(certs);
  for (int i = 0; i < n; i++) {
    X509 *candidate = sk_X509_value(certs, i);
    if (X509_compare_certs(candidate, leaf) != 0) continue;
    if (X509_add_ref(candidate) == 0) {
      result = -1;
      break;
    }
    *found = candidate;
    result = 1;
    break;
  }
  sk_X509_pop_free(certs, X509_free);
  return result;
}

// Puts cert in the chain's place i, releasing the one it replaces.
void replace_in_chain(X509_STORE_CTX *ctx, int i, X509 *cert) {
  X509 *old = sk_X509_value(ctx->chain, i);
  (void)sk_X509_set(ctx->chain, i, cert);
  X509_free(old);
}

int trusted_outcome(X509_STORE_CTX *ctx, int first) {
  // With DANE the anchor also needs a record match; without, it is final.
  if (!krvn_x509_dane_enabled(ctx)) return X509_TRUST_TRUSTED;
  SSL_DANE *dane = ctx->dane;
  if (dane->pdpth < 0) dane->pdpth = first;
  return dane->mdpth >= 0 ? X509_TRUST_TRUSTED : X509_TRUST_UNTRUSTED;
}

int check_chain_trust(X509_STORE_CTX *ctx, int first) {
  const int n = sk_X509_num(ctx->chain);
  if ((krvn_x509_dane_usage_mask(ctx) & kDaneMaskTa) != 0 && first > 0 && first < n) {
    const int matched = krvn_x509_dane_match_cert(ctx, sk_X509_value(ctx->chain, first), first);
    if (matched < 0) return matched;
    if (matched > 0) {
      ctx->num_untrusted = first - 1;
      return X509_TRUST_TRUSTED;
    }
  }
  for (int i = first; i < n; i++) {
    X509 *cert = sk_X509_value(ctx->chain, i);
    const int trust = X509_check_trust(cert, ctx->param->trust, 0);
    if (trust == X509_TRUST_TRUSTED) return trusted_outcome(ctx, first);
    if (trust == X509_TRUST_REJECTED) {
      if (krvn_x509_report_cert_error(ctx, cert, i, X509_V_ERR_CERT_REJECTED) == 0) return X509_TRUST_REJECTED;
      return X509_TRUST_UNTRUSTED;
    }
  }
  const bool partial = (ctx->param->flags & X509_V_FLAG_PARTIAL_CHAIN) != 0;
  if (first < n) return partial ? trusted_outcome(ctx, first) : X509_TRUST_UNTRUSTED;
  if (!partial) return X509_TRUST_UNTRUSTED;

  // A leaf that is itself in the store is a chain of one.
  X509 *leaf = sk_X509_value(ctx->chain, 0);
  X509 *stored = nullptr;
  const int r = lookup_leaf_in_store(ctx, leaf, &stored);
  if (r < 0) return -1;
  if (r == 0) return X509_TRUST_UNTRUSTED;
  if (X509_check_trust(stored, ctx->param->trust, 0) == X509_TRUST_REJECTED) {
    X509_free(stored);
    if (krvn_x509_report_cert_error(ctx, leaf, 0, X509_V_ERR_CERT_REJECTED) == 0) return X509_TRUST_REJECTED;
    return X509_TRUST_UNTRUSTED;
  }
  replace_in_chain(ctx, 0, stored);
  ctx->num_untrusted = 0;
  return trusted_outcome(ctx, first);
}

// The issuer of the certificate the trusted search extends, or null; -1
// when the store's lookup failed. The chain is hidden from the lookup so
// that it cannot consult what is being built.
int trusted_issuer(X509_STORE_CTX *ctx, X509 *cert, int num, int max_depth, X509 **issuer) {
  *issuer = nullptr;
  if (num > max_depth) return 0;
  KORVANE_STACK_OF(X509) *chain = ctx->chain;
  ctx->chain = nullptr;
  const int r = krvn_call(ctx->get_issuer, issuer, ctx, cert);
  ctx->chain = chain;
  if (r < 0) {
    *issuer = nullptr;
    ctx->error = X509_V_ERR_STORE_LOOKUP;
    return -1;
  }
  if (r == 0) *issuer = nullptr;
  return 0;
}

int report_untrusted_end(X509_STORE_CTX *ctx, int max_depth) {
  const int n = sk_X509_num(ctx->chain);
  switch (ctx->error) {
    case X509_V_ERR_CERT_NOT_YET_VALID:
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD:
    case X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD:
      return 0;
    case X509_V_OK:
      break;
    default:
      return krvn_x509_report_cert_error(ctx, nullptr, n - 1, ctx->error);
  }
  if (n > max_depth) {
    if (krvn_x509_report_cert_error(ctx, nullptr, n - 1, X509_V_ERR_CERT_CHAIN_TOO_LONG) == 0) return 0;
  }
  if (krvn_x509_dane_enabled(ctx) &&
      ((ctx->dane->umask & kDaneMaskPkix) == 0 || ctx->dane->pdpth >= 0)) {
    if (krvn_x509_report_cert_error(ctx, nullptr, n - 1, X509_V_ERR_DANE_NO_MATCH) == 0) return 0;
  }
  X509 *top = sk_X509_value(ctx->chain, n - 1);
  const int ss = chain_self_signed(top);
  if (ss < 0) return internal_error(ctx);
  int code;
  if (ss > 0)
    code = n == 1 ? X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT : X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN;
  else
    code = ctx->num_untrusted < n ? X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT
                                  : X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY;
  return krvn_x509_report_cert_error(ctx, nullptr, n - 1, code);
}

// The alternate search drops every certificate above the retry position.
int cut_chain_to(X509_STORE_CTX *ctx, int keep) {
  if (keep <= 0 || keep > sk_X509_num(ctx->chain)) return -1;
  while (sk_X509_num(ctx->chain) > keep) X509_free(sk_X509_pop(ctx->chain));
  ctx->num_untrusted = keep;
  if (krvn_x509_dane_enabled(ctx)) krvn_x509_dane_forget_above(ctx->dane, keep);
  return 0;
}

struct chain_builder {
  X509_STORE_CTX *ctx;
  KORVANE_STACK_OF(X509) *work = nullptr;  // certificates not referenced
  int search = 0;
  int max_depth = 0;
  bool may_alternate = false;
  bool may_trust = false;
  int alt_untrusted = 0;
  int trust = X509_TRUST_UNTRUSTED;

  // 1 continue the loop, 0 leave it, -1 error (trust holds the result).
  int trusted_step(int num);
  int untrusted_step(int num);
};

int chain_builder::trusted_step(int num) {
  const bool alternate = (search & kSearchAlternate) != 0;
  X509 *cert = sk_X509_value(ctx->chain, alternate ? alt_untrusted - 1 : num - 1);
  X509 *issuer = nullptr;
  if (trusted_issuer(ctx, cert, num, max_depth, &issuer) < 0) {
    trust = -1;
    return -1;
  }
  bool issuer_self_signed = false;
  if (issuer != nullptr) {
    const int cert_ss = chain_self_signed(cert);
    if (cert_ss < 0) {
      X509_free(issuer);
      trust = internal_error(ctx);
      return -1;
    }
    if (alternate) {
      if (cert_ss > 0 || cut_chain_to(ctx, alt_untrusted) < 0) {
        X509_free(issuer);
        trust = internal_error(ctx);
        return -1;
      }
      search &= ~kSearchAlternate;
      num = alt_untrusted;
    }
    if (cert_ss == 0) {
      if (sk_X509_push(ctx->chain, issuer) == 0) {
        X509_free(issuer);
        trust = out_of_memory(ctx, ERR_R_CRYPTO_LIB);
        return -1;
      }
      const int iss = chain_self_signed(issuer);
      if (iss < 0) {
        trust = internal_error(ctx);
        return -1;
      }
      issuer_self_signed = iss > 0;
    } else if (X509_compare_certs(cert, issuer) != 0) {
      // An untrusted look-alike of a trust anchor is not that anchor.
      X509_free(issuer);
      issuer = nullptr;
    } else {
      replace_in_chain(ctx, num - 1, issuer);
      issuer_self_signed = true;
      --ctx->num_untrusted;
      num--;
    }
  }
  if (issuer != nullptr) {
    search &= ~kSearchUntrusted;
    trust = check_chain_trust(ctx, sk_X509_num(ctx->chain) - 1);
    if (trust != X509_TRUST_UNTRUSTED) return 0;
    if (!issuer_self_signed) return 1;
  }
  if ((search & kSearchUntrusted) != 0) return 2;  // go on to the untrusted side
  if ((search & kSearchAlternate) != 0) {
    if (--alt_untrusted > 0) return 1;
  } else if (may_alternate && ctx->num_untrusted >= 2) {
    search |= kSearchAlternate;
    alt_untrusted = ctx->num_untrusted - 1;
    return 1;
  }
  return 0;
}

int chain_builder::untrusted_step(int num) {
  if (num != ctx->num_untrusted) {
    trust = internal_error(ctx);
    return -1;
  }
  X509 *cert = sk_X509_value(ctx->chain, num - 1);
  const int ss = chain_self_signed(cert);
  if (ss < 0) {
    trust = internal_error(ctx);
    return -1;
  }
  X509 *issuer = ss > 0 || num > max_depth ? nullptr : find_issuer_in_list(ctx, work, cert);
  if (issuer == nullptr) {
    search &= ~kSearchUntrusted;
    if (may_trust) search |= kSearchTrusted;
    return 1;
  }
  (void)sk_X509_delete_ptr(work, issuer);
  if (X509_add_ref(issuer) == 0 || sk_X509_push(ctx->chain, issuer) == 0) {
    trust = internal_error(ctx);
    return -1;
  }
  ++ctx->num_untrusted;
  trust = check_dane_issuer(ctx, ctx->num_untrusted - 1);
  if (trust < 0) return -1;
  return trust == X509_TRUST_TRUSTED || trust == X509_TRUST_REJECTED ? 0 : 1;
}

}  // namespace

extern "C" {

int krvn_x509_check_issued(X509_STORE_CTX *, X509 *cert, X509 *issuer) {
  return krvn_x509_likely_issued(issuer, cert) == 0 ? 1 : 0;
}

int krvn_x509_get_issuer_from_list(X509 **issuer, X509_STORE_CTX *ctx, X509 *cert) {
  X509 *found = find_issuer_in_list(ctx, static_cast<KORVANE_STACK_OF(X509) *>(ctx->other_ctx), cert);
  *issuer = nullptr;
  if (found == nullptr) return 0;
  if (X509_add_ref(found) == 0) return -1;
  *issuer = found;
  return 1;
}

KORVANE_STACK_OF(X509) *krvn_x509_lookup_certs_from_list(X509_STORE_CTX *ctx, const X509_NAME *name) {
  auto *list = static_cast<KORVANE_STACK_OF(X509) *>(ctx->other_ctx);
  KORVANE_STACK_OF(X509) *out = sk_X509_new_null();
  if (out == nullptr) {
    ctx->error = X509_V_ERR_OUT_OF_MEM;
    return nullptr;
  }
  const int n = sk_X509_num(list);
  for (int i = 0; i < n; i++) {
    X509 *cert = sk_X509_value(list, i);
    if (X509_NAME_compare(X509_get0_subject_name(cert), name) != 0) continue;
    if (X509_add_cert(out, cert, X509_ADD_FLAG_UP_REF) == 0) {
      sk_X509_pop_free(out, X509_free);
      ctx->error = X509_V_ERR_OUT_OF_MEM;
      return nullptr;
    }
  }
  return out;
}

int X509_self_signed(X509 *cert, int verify_signature) {
  EVP_PKEY *pkey = X509_get0_public_key(cert);
  KRVN_RAISE_RETURN_IF(pkey == nullptr, ERR_LIB_X509, X509_R_UNABLE_TO_GET_CERTS_PUBLIC_KEY, -1);
  if (krvn_x509v3_cache_extensions(cert) == 0) return -1;
  if ((X509_cached_extension_flags(cert) & EXFLAG_SS) == 0) return 0;
  if (verify_signature == 0) return 1;
  return X509_verify(cert, pkey);
}

int krvn_x509_build_chain(X509_STORE_CTX *ctx) {
  if (ctx->chain == nullptr || sk_X509_num(ctx->chain) != 1 || ctx->num_untrusted != 1) return internal_error(ctx);
  chain_builder b{ctx};
  if (ctx->param->depth > kMaxParamDepth) ctx->param->depth = kMaxParamDepth;
  b.max_depth = ctx->param->depth + 1;

  const unsigned mask = krvn_x509_dane_usage_mask(ctx);
  KORVANE_STACK_OF(X509) *dane_certs = krvn_x509_dane_enabled(ctx) ? ctx->dane->certs : nullptr;
  // Certificates carried in TLSA records are issuers to try even when the
  // peer sent no others.
  if (ctx->untrusted != nullptr || sk_X509_num(dane_certs) > 0) b.search = kSearchUntrusted;
  b.may_trust = mask == 0 || (mask & kDaneMaskPkix) != 0 || (mask & kDaneMaskDane) == 0;
  if (b.may_trust) {
    if (b.search == 0 || (ctx->param->flags & X509_V_FLAG_TRUSTED_FIRST) != 0)
      b.search |= kSearchTrusted;
    else if ((ctx->param->flags & X509_V_FLAG_NO_ALT_CHAINS) == 0)
      b.may_alternate = true;
  }
  b.work = sk_X509_new_null();
  if (b.work == nullptr) return out_of_memory(ctx, ERR_R_CRYPTO_LIB);
  if ((dane_certs != nullptr && X509_add_certs(b.work, dane_certs, X509_ADD_FLAG_DEFAULT) == 0) ||
      (ctx->untrusted != nullptr && X509_add_certs(b.work, ctx->untrusted, X509_ADD_FLAG_DEFAULT) == 0)) {
    sk_X509_free(b.work);
    return out_of_memory(ctx, ERR_R_X509_LIB);
  }

  while (b.search != 0) {
    const int num = sk_X509_num(ctx->chain);
    ctx->error_depth = num - 1;
    int step = 2;
    if ((b.search & kSearchTrusted) != 0) {
      step = b.trusted_step(num);
      if (step <= 0) break;
      if (step == 1) continue;
    }
    if ((b.search & kSearchUntrusted) != 0) {
      step = b.untrusted_step(sk_X509_num(ctx->chain));
      if (step <= 0) break;
    }
  }
  sk_X509_free(b.work);
  if (b.trust < 0) return b.trust;

  const int n = sk_X509_num(ctx->chain);
  if (n <= b.max_depth && b.trust == X509_TRUST_UNTRUSTED) {
    if ((mask & kDaneMaskDaneTa) != 0) b.trust = krvn_x509_dane_check_pkeys(ctx);
    if (b.trust == X509_TRUST_UNTRUSTED && ctx->num_untrusted == n) b.trust = check_chain_trust(ctx, n);
    if (b.trust < 0) return b.trust;
  }
  if (b.trust == X509_TRUST_TRUSTED) return 1;
  if (b.trust == X509_TRUST_REJECTED) return 0;
  return report_untrusted_end(ctx, b.max_depth);
}

KORVANE_STACK_OF(X509) *X509_build_chain(X509 *target, KORVANE_STACK_OF(X509) *certs, X509_STORE *store,
                                         int with_self_signed, KRVN_LIB_CTX *libctx, const char *propq) {
  KRVN_RAISE_RETURN_IF(target == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  X509_STORE_CTX *ctx = X509_STORE_CTX_new_ex(libctx, propq);
  if (ctx == nullptr) return nullptr;
  KORVANE_STACK_OF(X509) *result = nullptr;
  if (X509_STORE_CTX_init(ctx, store, target, store != nullptr ? certs : nullptr) == 0) goto done;
  if (store == nullptr) X509_STORE_CTX_set0_trusted_stack(ctx, certs);
  ctx->chain = sk_X509_new_null();
  if (ctx->chain == nullptr || X509_add_cert(ctx->chain, target, X509_ADD_FLAG_UP_REF) == 0) {
    ctx->error = X509_V_ERR_OUT_OF_MEM;
    goto done;
  }
  ctx->num_untrusted = 1;
  {
    const int r = krvn_x509_build_chain(ctx);
    if (store != nullptr && r == 0) goto done;
  }
  {
    const int n = sk_X509_num(ctx->chain);
    result = sk_X509_new_null();
    if (result == nullptr) goto done;
    for (int i = 0; i < n; i++) {
      X509 *cert = sk_X509_value(ctx->chain, i);
      if (n >= 2 && with_self_signed == 0 && X509_self_signed(cert, 0) > 0) continue;
      if (X509_add_cert(result, cert, X509_ADD_FLAG_UP_REF) == 0) {
        sk_X509_pop_free(result, X509_free);
        result = nullptr;
        goto done;
      }
    }
  }
done:
  X509_STORE_CTX_free(ctx);
  return result;
}

}  // extern "C"
