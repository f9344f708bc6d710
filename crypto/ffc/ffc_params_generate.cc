// Generation and verification of finite-field domain parameters from a
// seed: FIPS 186-4 appendix A.1.1.2 and A.2.3, and the FIPS 186-2 procedure
// that legacy parameters were made with.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "include/internal/err.h"
#include "include/internal/ffc.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/dherr.h"
#include "include/korvane/dsaerr.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/rand.h"

namespace {

// Makes p, q and g from a seed, or checks them by repeating that work and comparing. Both entry
// points run one chain: pick_digest settles the hash and N, prepare decides whether p and q are
// searched for or taken from the record, a loop derives q from the seed and then p from q, and
// finish handles g and stores what was generated. Work carries the shared state and releases it on
// every return. The result is 0 for failure, 1 for success, and 2 when g was checked but not
// derived again from the seed.
constexpr int kMaxDigest = 64;
constexpr int kFips1862Block = 160;

enum : int { kVerify = 0, kGenerate = 1 };

// What every exit releases.
struct Work {
  EVP_MD *md = nullptr;
  EVP_MD_CTX *mctx = nullptr;
  BN_CTX *ctx = nullptr;
  BN_MONT_CTX *mont = nullptr;
  unsigned char *buf = nullptr;   // the working copy p is searched from
  unsigned char *seed = nullptr;  // null until a seed exists
  // True when the seed was allocated here and not borrowed from the record. It decides who frees
  // the seed and also whether a failed search may start over with a new one.
  bool own_seed = false;
  size_t seedlen = 0;
  int outlen = 0;
  ~Work() {
    EVP_MD_free(md);
    EVP_MD_CTX_free(mctx);
    BN_MONT_CTX_free(mont);
    // Pairs with the BN_CTX_start in start(), which opens the frame as soon as the context exists;
    // a null ctx means there is no frame to end.
    if (ctx != nullptr) BN_CTX_end(ctx);
    BN_CTX_free(ctx);
    KRVN_free(buf);
    if (own_seed) KRVN_free(seed);
  }
};

// The digest the record names, or the one of FIPS 186-4's size for N (and
// N from the digest when still open). Fails with 0x20 for a size without one.
bool pick_digest(KRVN_LIB_CTX *libctx, const FFC_PARAMS *params, int L, int *N, int *res,
                 Work &w) {
  // With no name and N = 0, L = 2048 gives N = 256 and SHA-256, while L = 1024 gives N = 160 and
  // SHA1.
  const char *name = params->mdname;
  if (name == nullptr) {
    if (*N == 0) *N = L >= 2048 ? 256 : 160;
    name = *N == 160 ? "SHA1" : *N == 224 ? "SHA-224" : *N == 256 ? "SHA-256" : nullptr;
    if (name == nullptr) {
      *res = FFC_CHECK_INVALID_Q_VALUE;
      return false;
    }
  }
  if ((w.md = EVP_MD_fetch(libctx, name, params->mdprops)) == nullptr) return false;
  w.outlen = EVP_MD_get_size(w.md);
  // Callers hash into buffers of kMaxDigest bytes, so a longer output has to be refused here.
  if (w.outlen <= 0 || w.outlen > kMaxDigest) return false;
  if (*N == 0) *N = 8 * w.outlen;
  return true;
}

bool bad_ln(int type, int *res) {
  if (type == FFC_PARAM_TYPE_DH) {
    KRVN_RAISE_FOR("ffc_validate_LN", ERR_LIB_DH, DH_R_BAD_FFC_PARAMETERS);
  } else if (type == FFC_PARAM_TYPE_DSA) {
    KRVN_RAISE_FOR("ffc_validate_LN", ERR_LIB_DSA, DSA_R_BAD_FFC_PARAMETERS);
  }
  *res = FFC_CHECK_BAD_LN_PAIR;
  return false;
}

// The (L, N) pairs FIPS 186-4 and SP 800-56A allow.
bool validate_ln(int L, int N, int type, int *res) {
  if (N >= L) {
    *res = FFC_CHECK_BAD_LN_PAIR;
    return false;
  }
  if (type == FFC_PARAM_TYPE_DH) {
    // DH takes these exact pairs, so 3072 with 256 is refused. DSA tests only lower bounds, and
    // the same pair passes there.
    if ((L == 1024 && N == 160) || (L == 2048 && (N == 224 || N == 256))) return true;
  } else if (type == FFC_PARAM_TYPE_DSA) {
    if (L >= 1024 && N >= 160) return true;
  } else {
    *res = FFC_CHECK_BAD_LN_PAIR;
    return false;
  }
  return bad_ln(type, res);
}

bool digest(Work &w, const unsigned char *a, size_t alen, const unsigned char *b, size_t blen,
            unsigned char *out) {
  return EVP_DigestInit_ex(w.mctx, w.md, nullptr) != 0 &&
         EVP_DigestUpdate(w.mctx, a, alen) != 0 &&
         (blen == 0 || EVP_DigestUpdate(w.mctx, b, blen) != 0) &&
         EVP_DigestFinal_ex(w.mctx, out, nullptr) != 0;
}

// buf + 1 as a big-endian number, wrapping.
void increment(unsigned char *buf, size_t len) {
  // The carry moves on only while a byte wraps to 0: 01 ff becomes 02 00.
  for (size_t i = len; i-- > 0;) {
    if (++buf[i] != 0) break;
  }
}

// The p search from the working buffer: 1 with p and its counter, 0 when
// the counter limit passes without one (res gets 0x01), -1 on failure.
int search_p(Work &w, int max_counter, int n, const BIGNUM *q, int L, BIGNUM *p, int *counter,
             int *res, BN_GENCB *cb) {
  BIGNUM *W = BN_CTX_get(w.ctx), *X = BN_CTX_get(w.ctx), *c = BN_CTX_get(w.ctx),
         *test = BN_CTX_get(w.ctx), *q2 = BN_CTX_get(w.ctx);
  if (q2 == nullptr || BN_lshift1(q2, q) == 0 || BN_set_word(test, 0) == 0 ||
      BN_set_bit(test, L - 1) == 0) {
    return -1;
  }
  // The n + 1 digests side by side form W. For L = 2048 and a 32-byte digest n is 7, so 8 blocks
  // make 256 bytes, just enough for L bits.
  const size_t wlen = static_cast<size_t>(n + 1) * static_cast<size_t>(w.outlen);
  auto *wbytes = static_cast<unsigned char *>(KRVN_malloc(wlen));
  if (wbytes == nullptr) return -1;
  int result = 0;
  for (int i = 0; i <= max_counter; i++) {
    if (i > 0 && BN_GENCB_call(cb, 0, i) == 0) {
      result = -1;
      break;
    }
    // V_0 is the least significant block.
    bool ok = true;
    for (int j = 0; j <= n && ok; j++) {
      // The buffer runs on from one counter value to the next without a reset, which ties p to
      // both the seed and its counter. As it is incremented before hashing, the caller must hand
      // in the value just before the first one to be hashed.
      increment(w.buf, w.seedlen);
      ok = digest(w, w.buf, w.seedlen, nullptr, 0, wbytes + wlen - (j + 1) * w.outlen);
    }
    // X is W cut to L - 1 bits with bit L - 1 set. Then p = X - (X mod 2q - 1), which leaves p = 1
    // mod 2q, so p is odd and q divides p - 1. For q = 11 and X = 50 the remainder is 6 and p = 45
    // = 2 * 22 + 1. A remainder of 0 makes c -1 and p = X + 1.
    if (!ok || BN_bin2bn(wbytes, static_cast<int>(wlen), W) == nullptr ||
        BN_copy(X, W) == nullptr || BN_mask_bits(X, L - 1) == 0 || BN_set_bit(X, L - 1) == 0 ||
        BN_mod(c, X, q2, w.ctx) == 0 || BN_sub_word(c, 1) == 0 || BN_sub(p, X, c) == 0) {
      result = -1;
      break;
    }
    // The subtraction can take p below 2^(L-1), one bit short; such a p is passed over but still
    // uses up a counter value.
    if (BN_cmp(p, test) >= 0) {
      const int r = BN_check_prime(p, w.ctx, cb);
      if (r != 0) {
        result = r > 0 ? 1 : -1;
        *counter = i;
        break;
      }
    }
  }
  KRVN_free(wbytes);
  if (result == 0) *res |= FFC_CHECK_P_NOT_PRIME;
  return result;
}

int generate_p(Work &w, int max_counter, int n, const BIGNUM *q, int L, BIGNUM *p,
               int *counter, int *res, BN_GENCB *cb) {
  // The frame gives search_p's scratch numbers back after each try; p and q live in the caller's
  // frame.
  BN_CTX_start(w.ctx);
  const int r = search_p(w, max_counter, n, q, L, p, counter, res, cb);
  BN_CTX_end(w.ctx);
  // A fresh seed starts over: the exhausted one leaves no mark.
  if (r == 0 && w.own_seed) *res &= ~FFC_CHECK_P_NOT_PRIME;
  return r;
}

// A.2.3: the first g = W^e mod p above 1 for W = H(seed | "ggen" | index |
// count).
bool canonical_g(Work &w, const BIGNUM *p, const BIGNUM *e, int gindex, BIGNUM *g) {
  // Only the low byte of gindex is hashed. The last two bytes hold count, high byte first: 258 is
  // stored as 1 and 2.
  unsigned char tail[7] = {'g', 'g', 'e', 'n', static_cast<unsigned char>(gindex & 0xff), 0, 0};
  unsigned char md[kMaxDigest];
  BIGNUM *W = BN_CTX_get(w.ctx);
  if (W == nullptr) return false;
  for (uint32_t count = 1; count <= 0xffff; count++) {
    tail[5] = static_cast<unsigned char>(count >> 8);
    tail[6] = static_cast<unsigned char>(count);
    if (!digest(w, w.seed, w.seedlen, tail, sizeof tail, md) ||
        BN_bin2bn(md, w.outlen, W) == nullptr || BN_mod_exp_mont(g, W, e, p, w.ctx, w.mont) == 0) {
      return false;
    }
    if (BN_cmp(g, BN_value_one()) > 0) return true;
  }
  return false;
}

// The first g = h^e mod p above 1 for h = 2, 3, ...
bool unverifiable_g(Work &w, const BIGNUM *p, const BIGNUM *e, BIGNUM *g, int *h_out) {
  BIGNUM *h = BN_CTX_get(w.ctx), *pm1 = BN_CTX_get(w.ctx);
  if (pm1 == nullptr || BN_set_word(h, 1) == 0 || BN_copy(pm1, p) == nullptr ||
      BN_sub_word(pm1, 1) == 0) {
    return false;
  }
  for (int hv = 2;; hv++) {
    // h is the number used in the arithmetic and hv its int twin for reporting, so the two must
    // step together. Reaching p - 1 ends the search with failure.
    if (BN_add_word(h, 1) == 0 || BN_cmp(h, pm1) >= 0) return false;
    if (BN_mod_exp_mont(g, h, e, p, w.ctx, w.mont) == 0) return false;
    if (BN_cmp(g, BN_value_one()) > 0) {
      *h_out = hv;
      return true;
    }
  }
}

// The part both procedures share once p and q exist: the generator, then
// storing what generation made. Returns the status.
int finish(Work &w, FFC_PARAMS *params, int mode, unsigned int flags, bool canonical_allowed,
           BIGNUM *p, BIGNUM *q, BIGNUM *g, int counter, int *res, BN_GENCB *cb) {
  BIGNUM *e = BN_CTX_get(w.ctx), *tmp = BN_CTX_get(w.ctx);
  if (tmp == nullptr || (w.mont = BN_MONT_CTX_new()) == nullptr ||
      BN_MONT_CTX_set(w.mont, p, w.ctx) == 0) {
    return 0;
  }
  // precheck has already refused a null params->g when this flag is set. In generation flags is 0
  // and the record's g is not read.
  if ((flags & FFC_PARAM_FLAG_VALIDATE_G) != 0 &&
      krvn_ffc_params_validate_unverifiable_g(w.ctx, w.mont, p, q, params->g, tmp, res) == 0) {
    return 0;
  }
  // e = (p - 1) / q, the power that takes a number into the subgroup of order q. For p = 23 and q
  // = 11, e is 2, and h = 2 gives g = 4.
  if (BN_copy(tmp, p) == nullptr || BN_sub_word(tmp, 1) == 0 ||
      BN_div(e, nullptr, tmp, q, w.ctx) == 0) {
    return 0;
  }
  bool canonical = false;
  int hv = 0;
  // Deriving g again needs both a seed and an index. A verification without them rests on the
  // range and order test above.
  if (canonical_allowed && w.seed != nullptr && params->gindex != FFC_UNVERIFIABLE_GINDEX) {
    if (!canonical_g(w, p, e, params->gindex, g)) {
      *res = FFC_CHECK_INVALID_G;
      return 0;
    }
    if (mode == kVerify && BN_cmp(g, params->g) != 0) {
      *res = FFC_CHECK_G_MISMATCH;
      return 0;
    }
    canonical = true;
  } else if (mode == kGenerate && !unverifiable_g(w, p, e, g, &hv)) {
    return 0;
  }
  if (BN_GENCB_call(cb, 3, 1) == 0) return 0;
  if (mode == kGenerate) {
    // p, q and g belong to the context and go away with it, so the record gets duplicates. The
    // copies and the seed are settled before set0_pqg, so a failure leaves the record's numbers
    // alone.
    BIGNUM *np = BN_dup(p), *nq = BN_dup(q), *ng = BN_dup(g);
    if (np == nullptr || nq == nullptr || ng == nullptr ||
        krvn_ffc_params_set_validate_params(params, w.seed, w.seedlen, counter) == 0) {
      BN_free(np);
      BN_free(nq);
      BN_free(ng);
      return 0;
    }
    krvn_ffc_params_set0_pqg(params, np, nq, ng);
    params->h = hv;
  }
  return (flags & FFC_PARAM_FLAG_VALIDATE_G) != 0 && !canonical ? 2 : 1;
}

// Steps common to both procedures before any search: the checks of what
// the record holds. 1 go on, 0 fail, 2 p and q are taken as they are.
int precheck(const FFC_PARAMS *params, int mode, unsigned int flags, int *res) {
  if (mode == kGenerate) {
    if ((params->p == nullptr) != (params->q == nullptr)) {
      *res = FFC_CHECK_INVALID_PQ;
      return 0;
    }
  } else {
    if ((flags & FFC_PARAM_FLAG_VALIDATE_PQ) != 0 &&
        (params->seed == nullptr || params->pcounter < 0)) {
      *res = FFC_CHECK_MISSING_SEED_OR_COUNTER;
      return 0;
    }
    if ((flags & FFC_PARAM_FLAG_VALIDATE_G) != 0 && params->g == nullptr) {
      *res = FFC_CHECK_INVALID_G;
      return 0;
    }
  }
  // Generation passes flags as 0, so a record that already has p and q gets 2 here and only a new
  // g is made.
  return params->p != nullptr && (flags & FFC_PARAM_FLAG_VALIDATE_PQ) == 0 ? 2 : 1;
}

// The working numbers; p and q are the record's when they are taken as
// they are (result 2).
int prepare(const FFC_PARAMS *params, int mode, unsigned int flags, int *res, Work &w,
            BIGNUM **p, BIGNUM **q, BIGNUM **g) {
  const int pre = precheck(params, mode, flags, res);
  if (pre == 0) return 0;
  *p = BN_CTX_get(w.ctx);
  *q = BN_CTX_get(w.ctx);
  *g = BN_CTX_get(w.ctx);
  if (*g == nullptr) return 0;
  if (pre == 2) {
    if (BN_copy(*p, params->p) == nullptr || BN_copy(*q, params->q) == nullptr) return 0;
    // take_seed is not called when the search is skipped, but deriving g still needs the seed.
    w.seed = params->seed;
  }
  return pre;
}

bool start(KRVN_LIB_CTX *libctx, Work &w) {
  if ((w.mctx = EVP_MD_CTX_new()) == nullptr || (w.ctx = BN_CTX_new_ex(libctx)) == nullptr) {
    return false;
  }
  BN_CTX_start(w.ctx);
  return true;
}

// The seed to search from: the record's, or (generating) a buffer for
// random ones. Also the working buffer.
bool take_seed(const FFC_PARAMS *params, int mode, int *res, Work &w) {
  // Both buffers take their size from w.seedlen, which must be set before this call.
  if ((w.buf = static_cast<unsigned char *>(KRVN_malloc(w.seedlen))) == nullptr) return false;
  if (params->seed != nullptr) {
    w.seed = params->seed;
    return true;
  }
  if (mode != kGenerate) {
    *res = FFC_CHECK_MISSING_SEED_OR_COUNTER;
    return false;
  }
  w.own_seed = true;
  return (w.seed = static_cast<unsigned char *>(KRVN_malloc(w.seedlen))) != nullptr;
}

// Generation may try counters 0 to 4L - 1, up to 4095 for L = 1024. Verification stops at the
// recorded counter, since a p not found by then cannot match it.
bool counter_limit(const FFC_PARAMS *params, int mode, int L, int *limit, int *res) {
  *limit = 4 * L - 1;
  if (mode != kVerify) return true;
  if (params->pcounter > *limit) {
    *res = FFC_CHECK_INVALID_COUNTER;
    return false;
  }
  *limit = params->pcounter;
  return true;
}

}  // namespace

extern "C" {

int krvn_ffc_params_FIPS186_4_gen_verify(KRVN_LIB_CTX *libctx, FFC_PARAMS *params, int mode,
                                         int type, size_t L, size_t N, int *res, BN_GENCB *cb) {
  *res = 0;
  const unsigned int flags = mode == kVerify ? params->flags : 0;
  Work w;
  int iL = static_cast<int>(L), iN = static_cast<int>(N);
  if (!pick_digest(libctx, params, iL, &iN, res, w) || !validate_ln(iL, iN, type, res) ||
      !start(libctx, w)) {
    return 0;
  }
  w.seedlen = params->seedlen != 0 ? params->seedlen : static_cast<size_t>(w.outlen);
  BIGNUM *p = nullptr, *q = nullptr, *g = nullptr;
  const int pre = prepare(params, mode, flags, res, w, &p, &q, &g);
  if (pre == 0) return 0;
  int counter = 0;
  if (pre == 1) {
    if (w.seedlen * 8 < static_cast<size_t>(iN)) {
      *res = FFC_CHECK_INVALID_SEED_SIZE;
      return 0;
    }
    int limit = 0;
    if (!take_seed(params, mode, res, w) || !counter_limit(params, mode, iL, &limit, res)) {
      return 0;
    }
    const int n = (iL - 1) / (8 * w.outlen);
    const size_t qlen = static_cast<size_t>(iN) / 8;
    unsigned char md[kMaxDigest], qbytes[kMaxDigest];
    for (;;) {
      // The q search.
      for (int m = 0;; m++) {
        if (BN_GENCB_call(cb, 0, m) == 0) return 0;
        if (w.own_seed && RAND_bytes_ex(libctx, w.seed, w.seedlen, 0) <= 0) return 0;
        if (!digest(w, w.seed, w.seedlen, nullptr, 0, md)) return 0;
        const size_t ulen = static_cast<size_t>(w.outlen);
        std::memset(qbytes, 0, qlen);
        // Takes the low-order end of the digest: for SHA-256 and N = 224 the first 4 bytes are
        // dropped. A shorter digest is right-aligned over zeros.
        if (ulen >= qlen) {
          std::memcpy(qbytes, md + ulen - qlen, qlen);
        } else {
          std::memcpy(qbytes + qlen - ulen, md, ulen);
        }
        // The top bit gives q its full length and the low bit makes it odd.
        qbytes[0] |= 0x80;
        qbytes[qlen - 1] |= 0x01;
        if (BN_bin2bn(qbytes, static_cast<int>(qlen), q) == nullptr) return 0;
        const int r = BN_check_prime(q, w.ctx, cb);
        if (r > 0) break;
        if (r < 0) return 0;
        if (!w.own_seed) {
          *res |= FFC_CHECK_Q_NOT_PRIME;
          return 0;
        }
      }
      if (mode == kVerify && BN_cmp(q, params->q) != 0) {
        *res = FFC_CHECK_Q_MISMATCH;
        return 0;
      }
      if (BN_GENCB_call(cb, 2, 0) == 0 || BN_GENCB_call(cb, 3, 0) == 0) return 0;
      // The buffer starts at the plain seed, so the p search hashes seed + 1 first; the seed
      // itself went into q.
      std::memcpy(w.buf, w.seed, w.seedlen);
      const int r = generate_p(w, limit, n, q, iL, p, &counter, res, cb);
      if (r > 0) break;
      // After a random seed has used up its counters the loop goes back for a new seed and a new
      // q; a seed from the record gets one try.
      if (r < 0 || !w.own_seed) return 0;
    }
    if (BN_GENCB_call(cb, 2, 1) == 0) return 0;
    if (mode == kVerify) {
      if (counter != limit || BN_cmp(p, params->p) != 0) return 0;
      if ((flags & FFC_PARAM_FLAG_VALIDATE_G) == 0) return 1;
    }
  }
  return finish(w, params, mode, flags, true, p, q, g, counter, res, cb);
}

int krvn_ffc_params_FIPS186_2_gen_verify(KRVN_LIB_CTX *libctx, FFC_PARAMS *params, int mode,
                                         int type, size_t L, size_t N, int *res, BN_GENCB *cb) {
  *res = 0;
  const unsigned int flags = mode == kVerify ? params->flags : 0;
  Work w;
  int iL = static_cast<int>(L), iN = static_cast<int>(N);
  if (!pick_digest(libctx, params, iL, &iN, res, w)) return 0;
  const int qsize = iN / 8;
  if (iL < 512) {
    bad_ln(type, res);
    return 0;
  }
  // q is built from the first qsize bytes of two digests, so a digest shorter than q cannot serve.
  if ((qsize != 20 && qsize != 28 && qsize != 32) || w.outlen < qsize) {
    *res = FFC_CHECK_INVALID_Q_VALUE;
    return 0;
  }
  // Rounds L up to a multiple of 64, so 1000 becomes 1024; the counter limit and the size of p
  // follow the rounded value.
  iL = (iL + 63) / 64 * 64;
  if (params->seed != nullptr && params->seedlen < static_cast<uint32_t>(qsize)) {
    *res = FFC_CHECK_INVALID_SEED_SIZE;
    return 0;
  }
  if (!start(libctx, w)) return 0;
  // Uses as many seed bytes as q has, even when the record's seed is longer.
  w.seedlen = static_cast<size_t>(qsize);
  BIGNUM *p = nullptr, *q = nullptr, *g = nullptr;
  const int pre = prepare(params, mode, flags, res, w, &p, &q, &g);
  if (pre == 0) return 0;
  int counter = 0;
  if (pre == 1) {
    int limit = 0;
    if (!take_seed(params, mode, res, w) || !counter_limit(params, mode, iL, &limit, res)) {
      return 0;
    }
    // For L = 1024 n is 6 whatever the digest. A 32-byte digest then fills 7 blocks, 224 bytes,
    // and search_p masks off the excess.
    const int n = (iL - 1) / kFips1862Block;
    unsigned char u[kMaxDigest], v[kMaxDigest];
    for (;;) {
      for (int m = 0;; m++) {
        if (BN_GENCB_call(cb, 0, m) == 0) return 0;
        if (w.own_seed && RAND_bytes_ex(libctx, w.seed, w.seedlen, 0) <= 0) return 0;
        // q comes from H(seed) xor H(seed + 1), where the other procedure uses a single hash. The
        // buffer is left at seed + 1, so the p search begins with seed + 2.
        std::memcpy(w.buf, w.seed, w.seedlen);
        increment(w.buf, w.seedlen);
        if (!digest(w, w.seed, w.seedlen, nullptr, 0, u) ||
            !digest(w, w.buf, w.seedlen, nullptr, 0, v)) {
          return 0;
        }
        for (int i = 0; i < qsize; i++) u[i] ^= v[i];
        u[0] |= 0x80;
        u[qsize - 1] |= 0x01;
        if (BN_bin2bn(u, qsize, q) == nullptr) return 0;
        const int r = BN_check_prime(q, w.ctx, cb);
        if (r > 0) break;
        if (r < 0) return 0;
        // A given seed that yields no prime q cannot verify.
        if (!w.own_seed) {
          *res |= FFC_CHECK_Q_NOT_PRIME;
          return 0;
        }
      }
      if (BN_GENCB_call(cb, 2, 0) == 0 || BN_GENCB_call(cb, 3, 0) == 0) return 0;
      // The working buffer holds seed + 1 already.
      const int r = generate_p(w, limit, n, q, iL, p, &counter, res, cb);
      if (r > 0) break;
      if (r < 0 || !w.own_seed) return 0;
    }
    if (BN_GENCB_call(cb, 2, 1) == 0) return 0;
    if (mode == kVerify) {
      // The search stops at the first prime, so a lower counter here means that a prime p came
      // before the recorded one.
      if (counter != limit) {
        *res = FFC_CHECK_COUNTER_MISMATCH;
        return 0;
      }
      if (BN_cmp(p, params->p) != 0) {
        *res = FFC_CHECK_P_MISMATCH;
        return 0;
      }
    }
  }
  // Passing false rules out a g derived from the seed, so a verification with the g flag set ends
  // in 2 at best.
  return finish(w, params, mode, flags, false, p, q, g, counter, res, cb);
}

}  // extern "C"
