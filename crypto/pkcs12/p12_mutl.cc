// The integrity MAC of a PFX over its container's bytes: the classic form
// keyed by the PKCS#12 derivation, and PBMAC1 keyed by PBKDF2.
#include <cstring>

#include "include/internal/pbe.h"
#include "crypto/pkcs12/p12_local.h"
#include "include/internal/err.h"
#include "include/internal/evp_md.h"
#include "include/internal/owned.h"
#include "include/internal/safe_getenv.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/hmac.h"
#include "include/korvane/objects.h"
#include "include/korvane/pkcs12.h"
#include "include/korvane/rand.h"
#include "include/korvane/x509.h"
#include "runtime/runtime.h"

namespace p12 = krvn::pkcs12;

namespace {

constexpr int kNidGost94 = 809;
constexpr int kNidGost12_256 = 982;
constexpr int kNidGost12_512 = 983;
// A Gost MAC key is the tail of a longer PBKDF2 run: 96 bytes are derived and the last 32, offsets
// 64 to 95, are used.
constexpr int kGostKeyRun = 96;
constexpr int kGostKeyLen = 32;
// Counts the terminator, so the longest digest name that fits has 79 characters.
constexpr int kMaxNameLen = 80;
constexpr const char *kPbkdf2Func = "PBMAC1_PBKDF2_HMAC";

using Md = krvn::Owned<EVP_MD, EVP_MD_free>;

bool is_gost(int nid) { return nid == kNidGost94 || nid == kNidGost12_256 || nid == kNidGost12_512; }

// The PBMAC1 key: PBKDF2 as the identifier's own parameters say, over the
// password bytes as given. key has room for EVP_MAX_MD_SIZE bytes, and a
// key length beyond it (or absent) is refused before anything is written.
int pbmac1_key(const X509_ALGOR *macalg, const char *pass, int passlen, KRVN_LIB_CTX *libctx, const char *propq,
               unsigned char *key, int *keylen) {
  krvn::Owned<PBKDF2PARAM, PBKDF2PARAM_free> param(PBMAC1_get1_pbkdf2_param(macalg));
  KRVN_RAISE_FOR_RETURN_IF(!param, kPbkdf2Func, ERR_LIB_PKCS12, ERR_R_UNSUPPORTED, 0);
  int64_t len = 0;
  // The length comes from the file and key is a fixed buffer, so the range test has to precede
  // both the narrowing to int and the derivation.
  if (param->keylength == nullptr || ASN1_INTEGER_get_int64(&len, param->keylength) == 0 || len < 1 ||
      len > EVP_MAX_MD_SIZE) {
    KRVN_RAISE_FOR(kPbkdf2Func, ERR_LIB_PKCS12, ERR_R_PASSED_INVALID_ARGUMENT);
    return 0;
  }
  int iter = 0;
  KRVN_RAISE_FOR_RETURN_IF(p12::iteration_count(param->iter, &iter) == 0, kPbkdf2Func, ERR_LIB_PKCS12,
                           PKCS12_R_DECODE_ERROR, 0);
  // The salt is a tagged union; reading value.octet_string is valid only after the type test.
  KRVN_RAISE_FOR_RETURN_IF(param->salt == nullptr || param->salt->type != V_ASN1_OCTET_STRING, kPbkdf2Func,
                           ERR_LIB_PKCS12, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  // An absent PRF means HMAC with SHA-1, the default PBKDF2 gives that field. The HMAC identifier
  // is then mapped to its plain digest, which is what PKCS5_PBKDF2_HMAC takes.
  const int prf_nid = param->prf != nullptr ? OBJ_obj2nid(param->prf->algorithm) : p12::kNidHmacWithSha1;
  const char *md_name = OBJ_nid2sn(krvn_hmac2mdnid(prf_nid));
  Md prf_md(md_name != nullptr ? EVP_MD_fetch(libctx, md_name, propq) : nullptr);
  KRVN_RAISE_FOR_RETURN_IF(!prf_md, kPbkdf2Func, ERR_LIB_PKCS12, ERR_R_FETCH_FAILED, 0);
  const ASN1_OCTET_STRING *salt = param->salt->value.octet_string;
  KRVN_RAISE_FOR_RETURN_IF(PKCS5_PBKDF2_HMAC(pass, krvn::evp::pbe_password_length(pass, passlen), salt->data,
                                             salt->length, iter, prf_md.get(), static_cast<int>(len), key) == 0,
                           kPbkdf2Func, ERR_LIB_PKCS12, ERR_R_INTERNAL_ERROR, 0);
  *keylen = static_cast<int>(len);
  return 1;
}

// The digest of the MAC: fetched by name from the file's context, else
// the built-in record of the identifier's number.
const EVP_MD *mac_digest(const char *name, int nid, KRVN_LIB_CTX *libctx, const char *propq, Md *fetched) {
  // The mark lets a failed fetch be forgotten when the built-in digest serves instead. When both
  // fail, only the mark is removed, and the fetch errors stay for the caller. The result may
  // belong to fetched, which must therefore outlive each use of it.
  ERR_set_mark();
  fetched->reset(EVP_MD_fetch(libctx, name, propq));
  const EVP_MD *md = fetched->get();
  if (md == nullptr && OBJ_nid2sn(nid) != nullptr) md = EVP_get_digestbyname(OBJ_nid2sn(nid));
  if (md == nullptr) {
    ERR_clear_last_mark();
    return nullptr;
  }
  ERR_pop_to_mark();
  return md;
}

}  // namespace

extern "C" {

// Computes the MAC in three steps: find the digest, derive a key, then run HMAC over the
// container's content. Salt and iteration count are read from p12->mac, so that record must be set
// up beforehand. mac needs room for EVP_MAX_MD_SIZE bytes. The stored digest is neither read nor
// changed, which lets PKCS12_verify_mac and the setters share this function.
int pkcs12_gen_mac(PKCS12 *p12, const char *pass, int passlen, unsigned char *mac, unsigned int *maclen,
                   int pbmac1_md_nid, int pbmac1_kdf_nid, PKCS12_KEY_GEN *pkcs12_key_gen) {
  KRVN_RAISE_RETURN_IF(p12->authsafes == nullptr || OBJ_obj2nid(p12->authsafes->type) != p12::kNidPkcs7Data,
                       ERR_LIB_PKCS12, PKCS12_R_CONTENT_TYPE_NOT_DATA, 0);
  // A container of type data can still lack its content, and the MAC record is optional, so both
  // are tested before their fields are read.
  KRVN_RAISE_RETURN_IF(p12->authsafes->d.data == nullptr || p12->mac == nullptr, ERR_LIB_PKCS12,
                       PKCS12_R_DECODE_ERROR, 0);
  unsigned char *salt = p12->mac->salt->data;
  const int saltlen = p12->mac->salt->length;
  int iter = 0;
  KRVN_RAISE_RETURN_IF(p12::iteration_count(p12->mac->iter, &iter) == 0, ERR_LIB_PKCS12, PKCS12_R_DECODE_ERROR, 0);
  const X509_ALGOR *macalg = p12->mac->dinfo->algor;
  const int alg_nid = OBJ_obj2nid(macalg->algorithm);
  char md_name[kMaxNameLen];
  // In the classic form the algorithm identifier names the digest itself. For PBMAC1 it names only
  // the scheme, so the digest name comes from the number the caller worked out.
  if (alg_nid == p12::kNidPbmac1) {
    const char *sn = OBJ_nid2sn(pbmac1_md_nid);
    if (sn == nullptr || strlen(sn) >= sizeof(md_name)) return 0;
    memcpy(md_name, sn, strlen(sn) + 1);
  } else if (OBJ_obj2txt(md_name, sizeof(md_name), macalg->algorithm, 0) < 0) {
    return 0;
  }
  KRVN_LIB_CTX *libctx = p12->authsafes->ctx.libctx;
  const char *propq = p12->authsafes->ctx.propq;
  Md fetched;
  const EVP_MD *md = mac_digest(md_name, alg_nid, libctx, propq, &fetched);
  KRVN_RAISE_RETURN_IF(md == nullptr, ERR_LIB_PKCS12, PKCS12_R_UNKNOWN_DIGEST_ALGORITHM, 0);
  // The key is as long as the digest unless a branch below changes it: 32 bytes for SHA-256. The
  // bound keeps it inside key.
  int keylen = EVP_MD_get_size(md);
  if (keylen <= 0 || keylen > EVP_MAX_MD_SIZE) return 0;
  unsigned char key[EVP_MAX_MD_SIZE];
  int ok = 0;
  const int md_nid = EVP_MD_get_type(md);
  // Taken when a PBMAC1 file is verified, where salt, count, PRF and key length all come from the
  // identifier's parameters. PKCS12_set_pbmac1_pbkdf2 passes a generator and so does not come this
  // way; the classic form passes NID_undef.
  if (pbmac1_md_nid != NID_undef && pkcs12_key_gen == nullptr) {
    ok = pbmac1_key(macalg, pass, passlen, libctx, propq, key, &keylen);
  } else if (is_gost(md_nid) && krvn_safe_getenv("LEGACY_GOST_PKCS12") == nullptr) {
    unsigned char run[kGostKeyRun];
    ok = PKCS5_PBKDF2_HMAC(pass, krvn::evp::pbe_password_length(pass, passlen), salt, saltlen, iter, md,
                           kGostKeyRun, run);
    if (ok != 0) memcpy(key, run + kGostKeyRun - kGostKeyLen, kGostKeyLen);
    // The run contains the key, so it is wiped whether or not the derivation succeeded.
    KORVANE_cleanse(run, sizeof(run));
    keylen = kGostKeyLen;
    if (ok == 0) ERR_raise(ERR_LIB_PKCS12, PKCS12_R_KEY_GEN_ERROR);
  } else {
    Md kdf_md;
    // The derivation may use another digest than the HMAC. With SHA-256 for the HMAC and SHA-512
    // as PRF, key_md is SHA-512 while keylen stays 32, the size of md.
    if (pbmac1_kdf_nid != NID_undef) {
      const char *sn = OBJ_nid2sn(pbmac1_kdf_nid);
      kdf_md.reset(sn != nullptr ? EVP_MD_fetch(nullptr, sn, nullptr) : nullptr);
      if (!kdf_md) return 0;
    }
    const EVP_MD *key_md = kdf_md ? kdf_md.get() : md;
    if (pkcs12_key_gen != nullptr) {
      // The generator is a function pointer from the caller, so it goes through the bridge, and
      // only a result of exactly 1 counts as success.
      ok = krvn_call(pkcs12_key_gen, pass, passlen, salt, saltlen, PKCS12_MAC_ID, iter, keylen, key, key_md) == 1;
    } else {
      ok = PKCS12_key_gen_utf8_ex(pass, passlen, salt, saltlen, PKCS12_MAC_ID, iter, keylen, key, key_md, libctx,
                                  propq) != 0;
    }
    // The PBMAC1 branch records its own, more exact errors, so this general one is limited to the
    // generators called here.
    if (!ok) ERR_raise(ERR_LIB_PKCS12, PKCS12_R_KEY_GEN_ERROR);
  }
  // The HMAC covers the bytes inside the OCTET STRING, without its tag and length. md is the MAC's
  // digest, not key_md.
  if (ok) {
    krvn::Owned<HMAC_CTX, HMAC_CTX_free> hmac(HMAC_CTX_new());
    const ASN1_OCTET_STRING *data = p12->authsafes->d.data;
    ok = hmac && HMAC_Init_ex(hmac.get(), key, keylen, md, nullptr) != 0 &&
         HMAC_Update(hmac.get(), data->data, static_cast<size_t>(data->length)) != 0 &&
         HMAC_Final(hmac.get(), mac, maclen) != 0;
  }
  // Reached after a failed derivation or HMAC too, so no key bytes stay on the stack.
  KORVANE_cleanse(key, sizeof(key));
  return ok ? 1 : 0;
}

int PKCS12_gen_mac(PKCS12 *p12, const char *pass, int passlen, unsigned char *mac, unsigned int *maclen) {
  return pkcs12_gen_mac(p12, pass, passlen, mac, maclen, NID_undef, NID_undef, nullptr);
}

// Has the shape of PKCS12_KEY_GEN so that pkcs12_gen_mac can call it. PBKDF2 has no purpose byte,
// so the id is ignored.
int pkcs12_pbmac1_pbkdf2_key_gen(const char *pass, int passlen, unsigned char *salt, int saltlen, int /*id*/,
                                 int iter, int keylen, unsigned char *key, const EVP_MD *digest) {
  return PKCS5_PBKDF2_HMAC(pass, krvn::evp::pbe_password_length(pass, passlen), salt, saltlen, iter, digest, keylen,
                           key);
}

int PKCS12_mac_present(const PKCS12 *p12) { return p12->mac != nullptr ? 1 : 0; }

// The pointers handed out are borrowed from p12 and last no longer than its MAC record. Any output
// may be null if it is not wanted. A null *piter beside a non-null *pmac means the count is
// absent, which stands for 1.
void PKCS12_get0_mac(const ASN1_OCTET_STRING **pmac, const X509_ALGOR **pmacalg, const ASN1_OCTET_STRING **psalt,
                     const ASN1_INTEGER **piter, const PKCS12 *p12) {
  const PKCS12_MAC_DATA *m = p12->mac;
  if (pmac != nullptr) *pmac = m != nullptr ? m->dinfo->digest : nullptr;
  if (pmacalg != nullptr) *pmacalg = m != nullptr ? m->dinfo->algor : nullptr;
  if (psalt != nullptr) *psalt = m != nullptr ? m->salt : nullptr;
  if (piter != nullptr) *piter = m != nullptr ? m->iter : nullptr;
}

// Unpacks the identifier in two layers, the PBMAC1 parameters and then those of the derivation
// inside them. Any derivation other than PBKDF2 is refused before the second layer is read as one.
// The caller owns the result, and the outer record is freed on return.
PBKDF2PARAM *PBMAC1_get1_pbkdf2_param(const X509_ALGOR *macalg) {
  krvn::Owned<PBMAC1PARAM, PBMAC1PARAM_free> param(
      static_cast<PBMAC1PARAM *>(ASN1_TYPE_unpack_sequence(PBMAC1PARAM_it(), macalg->parameter)));
  KRVN_RAISE_RETURN_IF(!param, ERR_LIB_PKCS12, ERR_R_PASSED_INVALID_ARGUMENT, nullptr);
  KRVN_RAISE_RETURN_IF(OBJ_obj2nid(param->keyDerivationFunc->algorithm) != p12::kNidPbkdf2, ERR_LIB_PKCS12,
                       ERR_R_PASSED_INVALID_ARGUMENT, nullptr);
  return static_cast<PBKDF2PARAM *>(
      ASN1_TYPE_unpack_sequence(PBKDF2PARAM_it(), param->keyDerivationFunc->parameter));
}

// Recomputes the MAC and compares it with the stored one. A wrong password and a MAC that could
// not be computed both give 0; the second also records PKCS12_R_MAC_GENERATION_ERROR. PKCS12_parse
// calls this twice for an empty password.
int PKCS12_verify_mac(PKCS12 *p12, const char *pass, int passlen) {
  KRVN_RAISE_RETURN_IF(p12->mac == nullptr, ERR_LIB_PKCS12, PKCS12_R_MAC_ABSENT, 0);
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int maclen = 0;
  int ok = 0;
  const X509_ALGOR *macalg = p12->mac->dinfo->algor;
  if (OBJ_obj2nid(macalg->algorithm) == p12::kNidPbmac1) {
    krvn::Owned<PBMAC1PARAM, PBMAC1PARAM_free> param(
        static_cast<PBMAC1PARAM *>(ASN1_TYPE_unpack_sequence(PBMAC1PARAM_it(), macalg->parameter)));
    KRVN_RAISE_RETURN_IF(!param, ERR_LIB_PKCS12, ERR_R_UNSUPPORTED, 0);
    // The file names an HMAC algorithm, but pkcs12_gen_mac wants the digest under it, hence the
    // mapping.
    const int md_nid = krvn_hmac2mdnid(OBJ_obj2nid(param->messageAuthScheme->algorithm));
    ok = pkcs12_gen_mac(p12, pass, passlen, mac, &maclen, md_nid, NID_undef, nullptr);
  } else {
    ok = pkcs12_gen_mac(p12, pass, passlen, mac, &maclen, NID_undef, NID_undef, nullptr);
  }
  KRVN_RAISE_RETURN_IF(ok == 0, ERR_LIB_PKCS12, PKCS12_R_MAC_GENERATION_ERROR, 0);
  const ASN1_OCTET_STRING *stored = p12->mac->dinfo->digest;
  // Lengths are compared first, so the byte comparison cannot run past a shorter stored value.
  // CRYPTO_memcmp takes the same time wherever the bytes differ.
  return static_cast<int>(maclen) == stored->length && CRYPTO_memcmp(mac, stored->data, maclen) == 0 ? 1 : 0;
}

// Replaces the MAC record with a new one holding count, salt and algorithm; the digest is filled
// in later by the setters. Whatever MAC p12 had is gone from the first line on.
int pkcs12_setup_mac(PKCS12 *p12, int iter, unsigned char *salt, int saltlen, int nid) {
  PKCS12_MAC_DATA_free(p12->mac);
  p12->mac = PKCS12_MAC_DATA_new();
  if (p12->mac == nullptr) return 0;
  // A count of 1 is left out, and iteration_count reads an absent field back as 1.
  if (iter > 1) {
    p12->mac->iter = ASN1_INTEGER_new();
    KRVN_RAISE_RETURN_IF(p12->mac->iter == nullptr || ASN1_INTEGER_set(p12->mac->iter, iter) == 0, ERR_LIB_PKCS12,
                         ERR_R_ASN1_LIB, 0);
  }
  if (saltlen == 0) saltlen = PKCS12_SALT_LEN;
  if (saltlen < 0) return 0;
  auto *buf = static_cast<unsigned char *>(KRVN_malloc(static_cast<size_t>(saltlen)));
  if (buf == nullptr) return 0;
  // The salt string takes over buf before it is filled, so the returns below must not free it.
  ASN1_STRING_set0(p12->mac->salt, buf, saltlen);
  if (salt != nullptr) {
    memcpy(buf, salt, static_cast<size_t>(saltlen));
  } else if (RAND_bytes_ex(p12->authsafes->ctx.libctx, buf, static_cast<size_t>(saltlen), 0) <= 0) {
    return 0;
  }
  KRVN_RAISE_RETURN_IF(X509_ALGOR_set0(p12->mac->dinfo->algor, OBJ_nid2obj(nid), V_ASN1_NULL, nullptr) == 0,
                       ERR_LIB_PKCS12, ERR_R_ASN1_LIB, 0);
  return 1;
}

int PKCS12_setup_mac(PKCS12 *p12, int iter, unsigned char *salt, int saltlen, const EVP_MD *md_type) {
  return pkcs12_setup_mac(p12, iter, salt, saltlen, EVP_MD_get_type(md_type));
}

// The order matters: PKCS12_gen_mac reads salt, count and algorithm from the record that
// PKCS12_setup_mac writes, and the result is then stored in that same record. An iter of 0 selects
// PKCS12_DEFAULT_ITER.
int PKCS12_set_mac(PKCS12 *p12, const char *pass, int passlen, unsigned char *salt, int saltlen, int iter,
                   const EVP_MD *md_type) {
  // Owns the default digest, as md_type merely points into it and is used until setup is done.
  Md sha256;
  if (md_type == nullptr) {
    sha256.reset(EVP_MD_fetch(p12->authsafes->ctx.libctx, "SHA256", p12->authsafes->ctx.propq));
    md_type = sha256.get();
    if (md_type == nullptr) return 0;
  }
  if (iter == 0) iter = PKCS12_DEFAULT_ITER;
  KRVN_RAISE_RETURN_IF(PKCS12_setup_mac(p12, iter, salt, saltlen, md_type) == 0, ERR_LIB_PKCS12,
                       PKCS12_R_MAC_SETUP_ERROR, 0);
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int maclen = 0;
  KRVN_RAISE_RETURN_IF(PKCS12_gen_mac(p12, pass, passlen, mac, &maclen) == 0, ERR_LIB_PKCS12,
                       PKCS12_R_MAC_GENERATION_ERROR, 0);
  KRVN_RAISE_RETURN_IF(ASN1_OCTET_STRING_set(p12->mac->dinfo->digest, mac, static_cast<int>(maclen)) == 0,
                       ERR_LIB_PKCS12, PKCS12_R_MAC_STRING_SET_ERROR, 0);
  return 1;
}

// Makes a PBMAC1 MAC: builds the PBKDF2 and HMAC identifiers, sets up the record, packs both into
// its algorithm parameters, then computes and stores the MAC. md_type is the HMAC digest;
// prf_md_name may name another for PBKDF2, and null means the same one.
int PKCS12_set_pbmac1_pbkdf2(PKCS12 *p12, const char *pass, int passlen, unsigned char *salt, int saltlen, int iter,
                             const EVP_MD *md_type, const char *prf_md_name) {
  Md sha256;
  if (md_type == nullptr) {
    sha256.reset(EVP_MD_fetch(p12->authsafes->ctx.libctx, "SHA256", p12->authsafes->ctx.propq));
    md_type = sha256.get();
    if (md_type == nullptr) return 0;
  }
  const int md_nid = EVP_MD_get_type(md_type);
  const int prf_md_nid = prf_md_name != nullptr ? OBJ_txt2nid(prf_md_name) : md_nid;
  if (iter == 0) iter = PKCS12_DEFAULT_ITER;
  const int keylen = EVP_MD_get_size(md_type);
  const int prf_nid = krvn_md2hmacnid(prf_md_nid);
  const int hmac_nid = krvn_md2hmacnid(md_nid);
  KRVN_RAISE_RETURN_IF(prf_nid == NID_undef || hmac_nid == NID_undef, ERR_LIB_PKCS12,
                       PKCS12_R_UNKNOWN_DIGEST_ALGORITHM, 0);
  krvn::OwnedBytes<> made;
  // The salt is made here, not left to pkcs12_setup_mac, because the same bytes must go into two
  // places. made keeps them alive until both have their copy.
  if (salt == nullptr) {
    if (saltlen <= 0) return 0;
    made.reset(static_cast<unsigned char *>(KRVN_malloc(static_cast<size_t>(saltlen))));
    if (!made) return 0;
    KRVN_RAISE_RETURN_IF(RAND_bytes_ex(nullptr, made.get(), static_cast<size_t>(saltlen), 0) <= 0, ERR_LIB_PKCS12,
                         p12::kNoRandom, 0);
    salt = made.get();
  }
  // Both identifiers are allocated before the setup below discards the old MAC, so a failure up to
  // here leaves p12 as it was.
  krvn::Owned<X509_ALGOR, X509_ALGOR_free> kdf(PKCS5_pbkdf2_set_ex(iter, salt, saltlen, prf_nid, keylen, nullptr));
  krvn::Owned<X509_ALGOR, X509_ALGOR_free> hmac(X509_ALGOR_new());
  if (!kdf || !hmac) return 0;
  // Salt and count now stand both in the MAC record and in the PBKDF2 parameters. pkcs12_gen_mac
  // uses the first when creating the MAC and pbmac1_key the second when verifying it, so a change
  // to one must be made to the other or the file will not verify.
  KRVN_RAISE_RETURN_IF(pkcs12_setup_mac(p12, iter, salt, saltlen, p12::kNidPbmac1) == 0, ERR_LIB_PKCS12,
                       PKCS12_R_MAC_SETUP_ERROR, 0);
  KRVN_RAISE_RETURN_IF(X509_ALGOR_set0(hmac.get(), OBJ_nid2obj(hmac_nid), V_ASN1_NULL, nullptr) == 0,
                       ERR_LIB_PKCS12, PKCS12_R_MAC_SETUP_ERROR, 0);
  krvn::Owned<PBMAC1PARAM, PBMAC1PARAM_free> param(PBMAC1PARAM_new());
  if (!param) return 0;
  // The new record comes with identifiers of its own, which are freed before the built ones are
  // moved in.
  X509_ALGOR_free(param->keyDerivationFunc);
  param->keyDerivationFunc = kdf.release();
  X509_ALGOR_free(param->messageAuthScheme);
  param->messageAuthScheme = hmac.release();
  X509_ALGOR *macalg = p12->mac->dinfo->algor;
  // Setup left a NULL parameter here; the packed PBMAC1 parameters take its place. The pointer is
  // cleared after the free so that packing does not start from a freed value.
  ASN1_TYPE_free(macalg->parameter);
  macalg->parameter = nullptr;
  if (ASN1_TYPE_pack_sequence(PBMAC1PARAM_it(), param.get(), &macalg->parameter) == nullptr) return 0;
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int maclen = 0;
  // md_nid selects the HMAC digest and prf_md_nid the PBKDF2 one. Passing the generator makes
  // pkcs12_gen_mac derive from the record just set up, with a key as long as the HMAC digest, the
  // same keylen written into the parameters above.
  KRVN_RAISE_RETURN_IF(pkcs12_gen_mac(p12, pass, passlen, mac, &maclen, md_nid, prf_md_nid,
                                      pkcs12_pbmac1_pbkdf2_key_gen) == 0,
                       ERR_LIB_PKCS12, PKCS12_R_MAC_GENERATION_ERROR, 0);
  KRVN_RAISE_RETURN_IF(ASN1_OCTET_STRING_set(p12->mac->dinfo->digest, mac, static_cast<int>(maclen)) == 0,
                       ERR_LIB_PKCS12, PKCS12_R_MAC_STRING_SET_ERROR, 0);
  return 1;
}

}  // extern "C"
