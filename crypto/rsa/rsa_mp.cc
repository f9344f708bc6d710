// The extra primes of a multi-prime key: their records, the products of
// the primes before each one, and how many primes a modulus may have.
#include "crypto/rsa/rsa_local.h"
#include "include/internal/rsa.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"

extern "C" {

// A new record holds r, d, t and pp as empty secure numbers and leaves m null.
RSA_PRIME_INFO *krvn_rsa_multip_info_new(void) {
  auto *pinfo = static_cast<RSA_PRIME_INFO *>(KRVN_zalloc(sizeof(RSA_PRIME_INFO)));
  if (pinfo == nullptr) return nullptr;
  if ((pinfo->r = BN_secure_new()) == nullptr || (pinfo->d = BN_secure_new()) == nullptr ||
      (pinfo->t = BN_secure_new()) == nullptr || (pinfo->pp = BN_secure_new()) == nullptr) {
    // A number not reached before the failure is still null from the zeroed allocation.
    BN_free(pinfo->r);
    BN_free(pinfo->d);
    BN_free(pinfo->t);
    BN_free(pinfo->pp);
    KRVN_free(pinfo);
    return nullptr;
  }
  return pinfo;
}

// Only pp, m and the record itself go; r, d and t stay alive for whoever else holds them.
void krvn_rsa_multip_info_free_ex(RSA_PRIME_INFO *pinfo) {
  if (pinfo == nullptr) return;
  BN_clear_free(pinfo->pp);
  BN_MONT_CTX_free(pinfo->m);
  KRVN_free(pinfo);
}

void krvn_rsa_multip_info_free(RSA_PRIME_INFO *pinfo) {
  if (pinfo == nullptr) return;
  BN_clear_free(pinfo->r);
  BN_clear_free(pinfo->d);
  BN_clear_free(pinfo->t);
  krvn_rsa_multip_info_free_ex(pinfo);
}

int krvn_rsa_multip_calc_product(RSA *rsa) {
  const int pnum = sk_RSA_PRIME_INFO_num(rsa->prime_infos);
  if (pnum <= 0 || rsa->p == nullptr || rsa->q == nullptr) return 0;
  BN_CTX *ctx = BN_CTX_new();
  if (ctx == nullptr) return 0;
  int ok = 1;
  const BIGNUM *prev_pp = nullptr;
  const BIGNUM *prev_r = nullptr;
  for (int i = 0; ok && i < pnum; ++i) {
    RSA_PRIME_INFO *pinfo = sk_RSA_PRIME_INFO_value(rsa->prime_infos, i);
    if (pinfo->pp == nullptr && (pinfo->pp = BN_secure_new()) == nullptr) {
      ok = 0;
      break;
    }
    // Each pp covers the primes before its own: with p 3, q 5 and extra primes 7 and 11, the first
    // is 15 and the second 15 * 7 = 105. A failed multiplication ends the loop through ok.
    ok = i == 0 ? BN_mul(pinfo->pp, rsa->p, rsa->q, ctx) : BN_mul(pinfo->pp, prev_pp, prev_r, ctx);
    prev_pp = pinfo->pp;
    prev_r = pinfo->r;
  }
  BN_CTX_free(ctx);
  return ok;
}

// A bound belongs to the band above it: 1023 bits allow 2 primes, 1024 allow 3.
int krvn_rsa_multip_cap(int bits) {
  if (bits < 1024) return 2;
  if (bits < 4096) return 3;
  if (bits < 8192) return 4;
  return 5;
}

}  // extern "C"
