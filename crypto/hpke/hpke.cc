// The sender and recipient contexts of hybrid public-key encryption (RFC
// 9180): encapsulation through the key context's DHKEM operation, the key
// schedule, sealing and opening under per-message nonces, and export.
#include "include/korvane/hpke.h"

#include <climits>
#include <cstring>

#include "crypto/hpke/hpke_local.h"
#include "include/internal/err.h"
#include "include/internal/hpke_util.h"
#include "include/internal/owned.h"
#include "include/korvane/core_names.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"

namespace {

using krvn::hpke::hpke_do_middle;
using krvn::hpke::pkey_from_encoded;
using krvn::hpke::kParamOperation;
using krvn::hpke::kParamIkme;
using krvn::hpke::kParamEncodedPub;

// Accepted lengths in bytes, both ends included: a PSK of 32 to 66 passes, one of 31 or 67 is
// refused by the setter.
constexpr size_t kMaxPsk = 66;
constexpr size_t kMinPsk = 32;
constexpr size_t kMaxId = 66;  // PSK identifier, ikm and export label
constexpr size_t kMaxInfo = 1024;
// Both the length set on the cipher and the size of the nonce buffers in seal and open. A context
// whose base nonce has another length is refused in make_nonce, so the XOR there stays in bounds.
constexpr size_t kNonceLen = 12;
// Size of each work buffer in hpke_do_middle. The key schedule context needs 1 + 2 * Nh bytes, so
// a hash output of up to 255 bytes fits.
constexpr size_t kWorkBuf = 512;
constexpr size_t kMaxAuthPub = 512;
constexpr size_t kMaxTag = 16;
constexpr char kProtocolLabel[] = "HPKE";
constexpr char kDhkem[] = "DHKEM";

using PkeyCtx = krvn::Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;
using Pkey = krvn::Owned<EVP_PKEY, EVP_PKEY_free>;
using KdfCtx = krvn::Owned<EVP_KDF_CTX, EVP_KDF_CTX_free>;
using CipherCtx = krvn::Owned<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>;

// Takes pointer and length by reference and leaves them null and 0. The rest of the code reads a
// null pointer as "not set", so a wiped field can be set again, and wiping it twice does nothing
// the second time.
void wipe_field(unsigned char *&p, size_t &len) {
  if (p != nullptr) KRVN_clear_free(p, len);
  p = nullptr;
  len = 0;
}

// The PSKAUTH mode answers true to both of these tests: such a context needs the PSK pair as well
// as the sender's authentication key.
bool is_psk_mode(int mode) { return mode == KRVN_HPKE_MODE_PSK || mode == KRVN_HPKE_MODE_PSKAUTH; }
bool is_auth_mode(int mode) { return mode == KRVN_HPKE_MODE_AUTH || mode == KRVN_HPKE_MODE_PSKAUTH; }

// The three suite identifiers, each as two big-endian bytes, bind every derived value to the
// suite. Identifiers 0x0020, 0x0001 and 0x0002 give 00 20 00 01 00 02. Both sides must build the
// same six bytes or their keys differ.
void suite_id(const KRVN_HPKE_SUITE &s, unsigned char out[6]) {
  const uint16_t ids[3] = {s.kem_id, s.kdf_id, s.aead_id};
  for (int i = 0; i < 3; ++i) {
    out[2 * i] = static_cast<unsigned char>(ids[i] >> 8);
    out[2 * i + 1] = static_cast<unsigned char>(ids[i]);
  }
}

// The KEM's parameters: the DHKEM flavour, and the sender's fixed ikm when
// a test has set one.
void kem_params(KRVN_PARAM params[3], const KRVN_HPKE_CTX *ctx) {
  // Three slots are just enough: the operation, the optional ikm and the end marker. Another
  // parameter needs a larger array in do_encap too.
  KRVN_PARAM *p = params;
  *p++ = KRVN_PARAM_construct_utf8_string(kParamOperation, const_cast<char *>(kDhkem), 0);
  if (ctx->ikme != nullptr) *p++ = KRVN_PARAM_construct_octet_string(kParamIkme, ctx->ikme, ctx->ikmelen);
  *p = KRVN_PARAM_construct_end();
}

// The shared secret of a sender: a fresh (or, with ikm set, a fixed)
// ephemeral key against the recipient's public key.
int do_encap(KRVN_HPKE_CTX *ctx, unsigned char *enc, size_t *enclen, const unsigned char *pub, size_t publen) {
  // Decoding is where a malformed recipient key is turned down, before any secret exists.
  Pkey pkR(pkey_from_encoded(ctx->libctx, ctx->propq, ctx->kem_info, pub, publen));
  KRVN_RAISE_RETURN_IF(pkR.get() == nullptr, ERR_LIB_CRYPTO, ERR_R_INTERNAL_ERROR, 0);
  PkeyCtx pctx(EVP_PKEY_CTX_new_from_pkey(ctx->libctx, pkR.get(), ctx->propq));
  KRVN_RAISE_RETURN_IF(pctx.get() == nullptr, ERR_LIB_CRYPTO, ERR_R_INTERNAL_ERROR, 0);
  KRVN_PARAM params[3];
  kem_params(params, ctx);
  // The authenticated variant also feeds the sender's own private key into the secret, which is
  // what lets the recipient tell who sent it. The recipient has to choose the matching variant
  // from the same mode.
  const int init = is_auth_mode(ctx->mode) ? EVP_PKEY_auth_encapsulate_init(pctx.get(), ctx->authpriv, params)
                                           : EVP_PKEY_encapsulate_init(pctx.get(), params);
  KRVN_RAISE_RETURN_IF(init != 1, ERR_LIB_CRYPTO, ERR_R_INTERNAL_ERROR, 0);
  size_t lenc = 0, lsecret = 0;
  // With null buffers the call only reports the two lengths; the second call further down does the
  // work.
  KRVN_RAISE_RETURN_IF(EVP_PKEY_encapsulate(pctx.get(), nullptr, &lenc, nullptr, &lsecret) != 1, ERR_LIB_CRYPTO,
                       ERR_R_INTERNAL_ERROR, 0);
  // Checked against the caller's buffer before the real call, which writes lenc bytes into enc.
  KRVN_RAISE_RETURN_IF(lenc > *enclen, ERR_LIB_CRYPTO, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  // A zero length still asks for one byte, so a null result can only mean that the allocation
  // failed.
  auto *secret = static_cast<unsigned char *>(KRVN_malloc(lsecret == 0 ? 1 : lsecret));
  if (secret == nullptr) return 0;
  // From here the buffer has an owner, so the error return below does not leak it.
  krvn::SecretBytes owned(secret, lsecret);
  KRVN_RAISE_RETURN_IF(EVP_PKEY_encapsulate(pctx.get(), enc, &lenc, secret, &lsecret) != 1, ERR_LIB_CRYPTO,
                       ERR_R_INTERNAL_ERROR, 0);
  *enclen = lenc;
  // The context is touched only once encapsulation has succeeded. A non-null shared_secret is the
  // mark that encap or decap has run, so a failed attempt must not leave one.
  ctx->shared_secretlen = lsecret;
  ctx->shared_secret = owned.release();
  return 1;
}

// The recipient's counterpart of do_encap: it recovers the same secret from enc and the private
// key, and stores it in the context under the same rule, only on success. The caller has already
// checked enclen against the KEM.
int do_decap(KRVN_HPKE_CTX *ctx, const unsigned char *enc, size_t enclen, EVP_PKEY *recippriv) {
  PkeyCtx pctx(EVP_PKEY_CTX_new_from_pkey(ctx->libctx, recippriv, ctx->propq));
  KRVN_RAISE_RETURN_IF(pctx.get() == nullptr, ERR_LIB_CRYPTO, ERR_R_INTERNAL_ERROR, 0);
  KRVN_PARAM params[3];
  // No ikm here: it only fixes the sender's ephemeral key, and the recipient generates none.
  KRVN_PARAM *p = params;
  *p++ = KRVN_PARAM_construct_utf8_string(kParamOperation, const_cast<char *>(kDhkem), 0);
  *p = KRVN_PARAM_construct_end();
  int init;
  if (is_auth_mode(ctx->mode)) {
    // The sender's public key is kept encoded in the context and decoded again for this one
    // operation. If set1_authpub was not called there is no valid encoding to decode.
    Pkey spub(pkey_from_encoded(ctx->libctx, ctx->propq, ctx->kem_info, ctx->authpub, ctx->authpublen));
    KRVN_RAISE_RETURN_IF(spub.get() == nullptr, ERR_LIB_CRYPTO, ERR_R_INTERNAL_ERROR, 0);
    init = EVP_PKEY_auth_decapsulate_init(pctx.get(), spub.get(), params);
  } else {
    init = EVP_PKEY_decapsulate_init(pctx.get(), params);
  }
  KRVN_RAISE_RETURN_IF(init != 1, ERR_LIB_CRYPTO, ERR_R_INTERNAL_ERROR, 0);
  size_t lsecret = 0;
  // First call for the length alone, second call below for the secret itself.
  KRVN_RAISE_RETURN_IF(EVP_PKEY_decapsulate(pctx.get(), nullptr, &lsecret, enc, enclen) != 1, ERR_LIB_CRYPTO,
                       ERR_R_INTERNAL_ERROR, 0);
  auto *secret = static_cast<unsigned char *>(KRVN_malloc(lsecret == 0 ? 1 : lsecret));
  if (secret == nullptr) return 0;
  krvn::SecretBytes owned(secret, lsecret);
  KRVN_RAISE_RETURN_IF(EVP_PKEY_decapsulate(pctx.get(), secret, &lsecret, enc, enclen) != 1, ERR_LIB_CRYPTO,
                       ERR_R_INTERNAL_ERROR, 0);
  ctx->shared_secretlen = lsecret;
  ctx->shared_secret = owned.release();
  return 1;
}

// The nonce of the current message: the base nonce XOR the big-endian
// sequence number in its last eight bytes.
int make_nonce(const KRVN_HPKE_CTX *ctx, unsigned char out[kNonceLen]) {
  // The loops below index twelve bytes of the base nonce, so any other length has to stop here.
  KRVN_RAISE_RETURN_IF(ctx->noncelen != kNonceLen, ERR_LIB_CRYPTO, ERR_R_INTERNAL_ERROR, 0);
  std::memset(out, 0, kNonceLen);
  // Writes the sequence from the last byte backwards, lowest byte first. For seq 258 (0x0102)
  // out[11] becomes 0x02 and out[10] 0x01; the first four bytes stay zero and so take the base
  // nonce unchanged after the XOR.
  for (size_t i = 0; i < 8; ++i) out[kNonceLen - 1 - i] = static_cast<unsigned char>(ctx->seq >> (8 * i));
  for (size_t i = 0; i < kNonceLen; ++i) out[i] ^= ctx->nonce[i];
  return 1;
}

// What the nonce step answers when it refused and recorded why itself.
constexpr int kNonceRefused = -1;

// The start a seal and an open share: the arguments (the message in, room
// for it out), the context's role and sequence, its key, then the
// message's nonce. 0 when the message may go ahead; otherwise the reason
// for the public function to raise itself, so that the record names it, or
// kNonceRefused.
int start_message(const KRVN_HPKE_CTX *ctx, int refused_role, const unsigned char *out, const size_t *outlen,
                  const unsigned char *in, size_t inlen, unsigned char nonce[kNonceLen]) {
  // The null tests come before the dereference of outlen and of ctx further down. An empty message
  // is refused as well as an empty output buffer.
  if (ctx == nullptr || out == nullptr || outlen == nullptr || *outlen == 0 || in == nullptr || inlen == 0)
    return ERR_R_PASSED_INVALID_ARGUMENT;
  // Seal passes the receiver role and open the sender role, so one context works in one direction
  // only. Both directions under one key and one sequence would use the same nonce twice.
  if (ctx->role == refused_role) return ERR_R_PASSED_INVALID_ARGUMENT;
  // The last sequence value is never used, so the increment after a successful message cannot wrap
  // to 0 and repeat the first nonce.
  if (ctx->seq == UINT64_MAX) return ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED;
  // Both are null until the key schedule has run, and they stay null for an export-only suite,
  // which therefore cannot seal or open.
  if (ctx->key == nullptr || ctx->nonce == nullptr) return ERR_R_PASSED_INVALID_ARGUMENT;
  return make_nonce(ctx, nonce) == 1 ? 0 : kNonceRefused;
}

// One AEAD pass: encrypts pt into out and appends the tag, or decrypts the
// body of ct into out and checks its tag.
int aead_run(const KRVN_HPKE_CTX *ctx, bool seal, const unsigned char *nonce, const unsigned char *aad,
             size_t aadlen, const unsigned char *in, size_t inlen, unsigned char *out, size_t taglen,
             const unsigned char *tag_in, size_t *outlen) {
  // The cipher calls take int lengths; the casts below would otherwise cut a larger value short.
  KRVN_RAISE_RETURN_IF(inlen > INT_MAX || aadlen > INT_MAX, ERR_LIB_CRYPTO, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  CipherCtx c(EVP_CIPHER_CTX_new());
  KRVN_RAISE_RETURN_IF(c.get() == nullptr, ERR_LIB_CRYPTO, ERR_R_INTERNAL_ERROR, 0);
  // The encrypt and decrypt functions share their signatures, apart from the final step, so one
  // body serves both directions.
  auto init = seal ? EVP_EncryptInit_ex : EVP_DecryptInit_ex;
  auto update = seal ? EVP_EncryptUpdate : EVP_DecryptUpdate;
  // Initialisation takes two steps: the cipher is chosen first, then the nonce length is set, and
  // only then are key and nonce loaded, since the nonce is read with the length in force at that
  // moment.
  KRVN_RAISE_RETURN_IF(init(c.get(), ctx->aead_ciph, nullptr, nullptr, nullptr) != 1, ERR_LIB_CRYPTO,
                       ERR_R_INTERNAL_ERROR, 0);
  KRVN_RAISE_RETURN_IF(EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_AEAD_SET_IVLEN, static_cast<int>(kNonceLen), nullptr) != 1,
                       ERR_LIB_CRYPTO, ERR_R_INTERNAL_ERROR, 0);
  KRVN_RAISE_RETURN_IF(init(c.get(), nullptr, nullptr, ctx->key, nonce) != 1, ERR_LIB_CRYPTO, ERR_R_INTERNAL_ERROR,
                       0);
  int len = 0;
  // An update without an output buffer feeds associated data. It has to come before the message
  // body; len is overwritten by the body's update, so it does not count towards the output.
  if (aad != nullptr && aadlen != 0)
    KRVN_RAISE_RETURN_IF(update(c.get(), nullptr, &len, aad, static_cast<int>(aadlen)) != 1, ERR_LIB_CRYPTO,
                         ERR_R_INTERNAL_ERROR, 0);
  KRVN_RAISE_RETURN_IF(update(c.get(), out, &len, in, static_cast<int>(inlen)) != 1, ERR_LIB_CRYPTO,
                       ERR_R_INTERNAL_ERROR, 0);
  size_t done = static_cast<size_t>(len);
  // The expected tag must be in place before the final call, because that call does the
  // comparison. The cast is needed as the control takes a non-const pointer.
  if (!seal)
    KRVN_RAISE_RETURN_IF(EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_AEAD_SET_TAG, static_cast<int>(taglen),
                                             const_cast<unsigned char *>(tag_in)) != 1,
                         ERR_LIB_CRYPTO, ERR_R_INTERNAL_ERROR, 0);
  // When opening, this is the step that fails for a wrong tag, key, nonce or associated data. The
  // body has been written to out by then, so the caller must discard it on failure.
  const int fin = seal ? EVP_EncryptFinal_ex(c.get(), out + done, &len) : EVP_DecryptFinal_ex(c.get(), out + done, &len);
  KRVN_RAISE_RETURN_IF(fin != 1, ERR_LIB_CRYPTO, ERR_R_INTERNAL_ERROR, 0);
  done += static_cast<size_t>(len);
  // The tag exists only after the final step and goes right behind the ciphertext. The caller has
  // made room for it: 5 bytes of text with a 16-byte tag fill 21 bytes.
  if (seal)
    KRVN_RAISE_RETURN_IF(EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_AEAD_GET_TAG, static_cast<int>(taglen), out + done) != 1,
                         ERR_LIB_CRYPTO, ERR_R_INTERNAL_ERROR, 0);
  *outlen = seal ? done + taglen : done;
  return 1;
}

// Encapsulated-key and ciphertext lengths of a suite.
int hpke_expansion(KRVN_HPKE_SUITE suite, size_t *enclen, size_t clearlen, size_t *cipherlen) {
  // Lengths come from the suite tables alone, so no context is needed. An unknown identifier in
  // any of the three places fails the whole suite.
  KRVN_RAISE_RETURN_IF(enclen == nullptr || cipherlen == nullptr, ERR_LIB_CRYPTO, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  const KRVN_HPKE_KEM_INFO *kem = krvn_HPKE_KEM_INFO_find_id(suite.kem_id);
  const KRVN_HPKE_KDF_INFO *kdf = krvn_HPKE_KDF_INFO_find_id(suite.kdf_id);
  const KRVN_HPKE_AEAD_INFO *aead = krvn_HPKE_AEAD_INFO_find_id(suite.aead_id);
  KRVN_RAISE_RETURN_IF(kem == nullptr || kdf == nullptr || aead == nullptr, ERR_LIB_CRYPTO,
                       ERR_R_PASSED_INVALID_ARGUMENT, 0);
  // Keeps clearlen + taglen below from wrapping round to a small size.
  KRVN_RAISE_RETURN_IF(clearlen > SIZE_MAX - aead->taglen, ERR_LIB_CRYPTO, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  *enclen = kem->Nenc;
  *cipherlen = clearlen + aead->taglen;
  return 1;
}

}  // namespace

namespace krvn::hpke {

// secret, key schedule context and the three results of RFC 9180's
// KeySchedule; runs once per context.
int hpke_do_middle(KRVN_HPKE_CTX *ctx, const unsigned char *info, size_t infolen) {
  // The exporter secret is produced for every suite, unlike key and nonce, and is stored last, so
  // it marks a finished schedule. A second run would overwrite live secrets.
  KRVN_RAISE_RETURN_IF(ctx->exportersec != nullptr, ERR_LIB_CRYPTO, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED, 0);
  const KRVN_HPKE_KEM_INFO *kem = krvn_HPKE_KEM_INFO_find_id(ctx->suite.kem_id);
  const KRVN_HPKE_AEAD_INFO *aead = krvn_HPKE_AEAD_INFO_find_id(ctx->suite.aead_id);
  const KRVN_HPKE_KDF_INFO *kdf = krvn_HPKE_KDF_INFO_find_id(ctx->suite.kdf_id);
  KRVN_RAISE_RETURN_IF(kem == nullptr || aead == nullptr || kdf == nullptr, ERR_LIB_CRYPTO, ERR_R_INTERNAL_ERROR, 0);
  const size_t Nh = kdf->Nh;
  // Guarantees that the mode byte and two hashes of Nh bytes fit in the work buffer: Nh = 64 needs
  // 129 bytes of 512.
  KRVN_RAISE_RETURN_IF(2 * Nh > kWorkBuf - 1, ERR_LIB_CRYPTO, ERR_R_INTERNAL_ERROR, 0);
  // A PSK mode without its PSK would otherwise be scheduled as if the PSK were empty. The setter
  // may be called after this failure and encap or decap tried again.
  KRVN_RAISE_RETURN_IF(is_psk_mode(ctx->mode) && (ctx->psk == nullptr || ctx->psklen == 0 || ctx->pskid == nullptr),
                       ERR_LIB_CRYPTO, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  KdfCtx kctx(krvn_kdf_ctx_create("HKDF", kdf->mdname, ctx->libctx, ctx->propq));
  if (kctx.get() == nullptr) return 0;
  unsigned char sid[6];
  suite_id(ctx->suite, sid);

  // Both work buffers hold derived secrets; they are wiped on every way out.
  struct Work {
    unsigned char ks[kWorkBuf] = {};
    unsigned char secret[kWorkBuf] = {};
    ~Work() {
      KORVANE_cleanse(ks, sizeof ks);
      KORVANE_cleanse(secret, sizeof secret);
    }
  } w;
  // Start of the key schedule context: the mode byte, then the hash of the PSK identifier, then
  // the hash of info. Mode, identifier and info thus enter every expanded value, and two sides
  // that differ in one of them derive different keys.
  w.ks[0] = static_cast<unsigned char>(ctx->mode);
  const auto *pskid = reinterpret_cast<const unsigned char *>(ctx->pskid);
  const size_t pskidlen = ctx->pskid == nullptr ? 0 : std::strlen(ctx->pskid);
  // Stands in for absent inputs, so that the KDF gets a valid pointer along with a length of zero.
  static const unsigned char kEmpty[1] = {0};
  // For Nh = 32: byte 0 is the mode, 1 to 32 the identifier hash, 33 to 64 the info hash, 65 bytes
  // in all.
  const size_t kslen = 1 + 2 * Nh;
  // The first two extracts run without a salt and fill the context. The third uses the shared
  // secret as salt and the PSK as input, and gives the secret from which everything below is
  // expanded.
  if (krvn_hpke_labeled_extract(kctx.get(), w.ks + 1, Nh, nullptr, 0, kProtocolLabel, sid, sizeof sid,
                                "psk_id_hash", pskid != nullptr ? pskid : kEmpty, pskidlen) != 1 ||
      krvn_hpke_labeled_extract(kctx.get(), w.ks + 1 + Nh, Nh, nullptr, 0, kProtocolLabel, sid, sizeof sid,
                                "info_hash", info != nullptr ? info : kEmpty, infolen) != 1 ||
      krvn_hpke_labeled_extract(kctx.get(), w.secret, Nh, ctx->shared_secret, ctx->shared_secretlen,
                                kProtocolLabel, sid, sizeof sid, "secret",
                                ctx->psk != nullptr ? ctx->psk : kEmpty, ctx->psklen) != 1)
    KRVN_RAISE_RETURN(ERR_LIB_CRYPTO, ERR_R_INTERNAL_ERROR, 0);

  // Results are gathered in local owners first. If a later expand fails, the earlier ones are
  // released and the context is left as it was.
  krvn::SecretBytes key, nonce, exp;
  // Expands one labelled output from the secret and the key schedule context. The owner takes the
  // buffer before the KDF runs, so a failing KDF does not leak it. The label is what keeps nonce,
  // key and exporter secret apart.
  auto expand = [&](krvn::SecretBytes &out, size_t len, const char *label) {
    auto *buf = static_cast<unsigned char *>(KRVN_malloc(len));
    if (buf == nullptr) return false;
    out.reset(buf, len);
    return krvn_hpke_labeled_expand(kctx.get(), buf, len, w.secret, Nh, kProtocolLabel, sid, sizeof sid, label,
                                    w.ks, kslen) == 1;
  };
  if (aead->aead_id != KRVN_HPKE_AEAD_ID_EXPORTONLY &&
      (!expand(nonce, aead->Nn, "base_nonce") || !expand(key, aead->Nk, "key")))
    KRVN_RAISE_RETURN(ERR_LIB_CRYPTO, ERR_R_INTERNAL_ERROR, 0);
  if (!expand(exp, Nh, "exp")) KRVN_RAISE_RETURN(ERR_LIB_CRYPTO, ERR_R_INTERNAL_ERROR, 0);
  // Nothing below can fail, so the context receives all results or none. Each length is read
  // before release gives the buffer away.
  ctx->noncelen = nonce.size();
  ctx->nonce = nonce.release();
  ctx->keylen = key.size();
  ctx->key = key.release();
  ctx->exporterseclen = exp.size();
  ctx->exportersec = exp.release();
  return 1;
}

}  // namespace krvn::hpke

extern "C" {

KRVN_HPKE_CTX *KRVN_HPKE_CTX_new(int mode, KRVN_HPKE_SUITE suite, int role, KRVN_LIB_CTX *libctx,
                                 const char *propq) {
  // A range test, which relies on the mode constants and the role constants being consecutive.
  KRVN_RAISE_RETURN_IF(mode < KRVN_HPKE_MODE_BASE || mode > KRVN_HPKE_MODE_PSKAUTH || role < KRVN_HPKE_ROLE_SENDER ||
                           role > KRVN_HPKE_ROLE_RECEIVER,
                       ERR_LIB_CRYPTO, ERR_R_PASSED_INVALID_ARGUMENT, nullptr);
  const KRVN_HPKE_KEM_INFO *kem = krvn_HPKE_KEM_INFO_find_id(suite.kem_id);
  const KRVN_HPKE_KDF_INFO *kdf = krvn_HPKE_KDF_INFO_find_id(suite.kdf_id);
  const KRVN_HPKE_AEAD_INFO *aead = krvn_HPKE_AEAD_INFO_find_id(suite.aead_id);
  KRVN_RAISE_RETURN_IF(kem == nullptr || kdf == nullptr || aead == nullptr, ERR_LIB_CRYPTO,
                       ERR_R_PASSED_INVALID_ARGUMENT, nullptr);
  // Zeroed memory makes every pointer null, so the owner can hand a half-built context to
  // KRVN_HPKE_CTX_free on any of the early returns below. The sequence number starts at 0 for the
  // same reason.
  krvn::Owned<KRVN_HPKE_CTX, KRVN_HPKE_CTX_free> ctx(
      static_cast<KRVN_HPKE_CTX *>(KRVN_zalloc(sizeof(KRVN_HPKE_CTX))));
  if (ctx.get() == nullptr) return nullptr;
  // Borrowed, not owned: the free function leaves it alone, so the library context has to outlive
  // this one.
  ctx->libctx = libctx;
  if (propq != nullptr && (ctx->propq = KRVN_strdup(propq)) == nullptr) return nullptr;
  // An export-only suite has no cipher to fetch; aead_ciph stays null.
  if (aead->aead_id != KRVN_HPKE_AEAD_ID_EXPORTONLY) {
    ctx->aead_ciph = EVP_CIPHER_fetch(libctx, aead->name, propq);
    KRVN_RAISE_RETURN_IF(ctx->aead_ciph == nullptr, ERR_LIB_CRYPTO, ERR_R_FETCH_FAILED, nullptr);
  }
  ctx->mode = mode;
  ctx->role = role;
  ctx->suite = suite;
  // These point at the table entries found above and are not freed with the context.
  ctx->kem_info = kem;
  ctx->kdf_info = kdf;
  ctx->aead_info = aead;
  return ctx.release();
}

// Releases what the context owns. The secrets go through wipe_field, which clears them before the
// memory is returned; the identifiers and the public key need only a plain free.
void KRVN_HPKE_CTX_free(KRVN_HPKE_CTX *ctx) {
  if (ctx == nullptr) return;
  EVP_CIPHER_free(ctx->aead_ciph);
  KRVN_free(ctx->propq);
  wipe_field(ctx->shared_secret, ctx->shared_secretlen);
  wipe_field(ctx->key, ctx->keylen);
  wipe_field(ctx->nonce, ctx->noncelen);
  wipe_field(ctx->exportersec, ctx->exporterseclen);
  wipe_field(ctx->psk, ctx->psklen);
  wipe_field(ctx->ikme, ctx->ikmelen);
  KRVN_free(ctx->pskid);
  EVP_PKEY_free(ctx->authpriv);
  KRVN_free(ctx->authpub);
  KRVN_free(ctx);
}

// Copies the PSK and its identifier. All checks come before the old pair is dropped, so a refused
// call leaves the earlier PSK in force.
int KRVN_HPKE_CTX_set1_psk(KRVN_HPKE_CTX *ctx, const char *pskid, const unsigned char *psk, size_t psklen) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr || pskid == nullptr || psk == nullptr || psklen == 0, ERR_LIB_CRYPTO,
                       ERR_R_PASSED_INVALID_ARGUMENT, 0);
  KRVN_RAISE_RETURN_IF(psklen > kMaxPsk, ERR_LIB_CRYPTO, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  // The bounded length reads at most 67 bytes of the identifier, enough to tell an allowed 66 from
  // one too long.
  KRVN_RAISE_RETURN_IF(psklen < kMinPsk || KORVANE_strnlen(pskid, kMaxId + 1) > kMaxId, ERR_LIB_CRYPTO,
                       ERR_R_PASSED_INVALID_ARGUMENT, 0);
  KRVN_RAISE_RETURN_IF(pskid[0] == '\0', ERR_LIB_CRYPTO, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  KRVN_RAISE_RETURN_IF(!is_psk_mode(ctx->mode), ERR_LIB_CRYPTO, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  wipe_field(ctx->psk, ctx->psklen);
  if ((ctx->psk = static_cast<unsigned char *>(KRVN_memdup(psk, psklen))) == nullptr) return 0;
  ctx->psklen = psklen;
  KRVN_free(ctx->pskid);
  // PSK and identifier are set together or not at all. If the second copy fails, the new PSK goes
  // too, and hpke_do_middle will then refuse the context.
  if ((ctx->pskid = KRVN_strdup(pskid)) == nullptr) {
    wipe_field(ctx->psk, ctx->psklen);
    return 0;
  }
  return 1;
}

// Fixes the input from which the sender's ephemeral key is derived, so encapsulation becomes
// repeatable. Must be called before encap to have an effect; the recipient has no use for it and
// is refused.
int KRVN_HPKE_CTX_set1_ikme(KRVN_HPKE_CTX *ctx, const unsigned char *ikme, size_t ikmelen) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr || ikme == nullptr, ERR_LIB_CRYPTO, ERR_R_PASSED_NULL_PARAMETER, 0);
  KRVN_RAISE_RETURN_IF(ikmelen == 0 || ikmelen > kMaxId, ERR_LIB_CRYPTO, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  KRVN_RAISE_RETURN_IF(ctx->role == KRVN_HPKE_ROLE_RECEIVER, ERR_LIB_CRYPTO, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  wipe_field(ctx->ikme, ctx->ikmelen);
  if ((ctx->ikme = static_cast<unsigned char *>(KRVN_memdup(ikme, ikmelen))) == nullptr) return 0;
  ctx->ikmelen = ikmelen;
  return 1;
}

// Keeps its own duplicate of the sender's private key, so the caller goes on owning priv. Only a
// sender in an authenticated mode may set it.
int KRVN_HPKE_CTX_set1_authpriv(KRVN_HPKE_CTX *ctx, EVP_PKEY *priv) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr || priv == nullptr, ERR_LIB_CRYPTO, ERR_R_PASSED_NULL_PARAMETER, 0);
  KRVN_RAISE_RETURN_IF(!is_auth_mode(ctx->mode) || ctx->role == KRVN_HPKE_ROLE_RECEIVER, ERR_LIB_CRYPTO,
                       ERR_R_PASSED_INVALID_ARGUMENT, 0);
  EVP_PKEY_free(ctx->authpriv);
  ctx->authpriv = EVP_PKEY_dup(priv);
  return ctx->authpriv != nullptr ? 1 : 0;
}

// The recipient's side of authentication: the public key the sender is expected to hold. It is
// decoded here only to reject a bad key early and is stored encoded.
int KRVN_HPKE_CTX_set1_authpub(KRVN_HPKE_CTX *ctx, const unsigned char *pub, size_t publen) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr || pub == nullptr || publen == 0, ERR_LIB_CRYPTO, ERR_R_PASSED_NULL_PARAMETER,
                       0);
  KRVN_RAISE_RETURN_IF(!is_auth_mode(ctx->mode) || ctx->role == KRVN_HPKE_ROLE_SENDER, ERR_LIB_CRYPTO,
                       ERR_R_PASSED_INVALID_ARGUMENT, 0);
  Pkey key(pkey_from_encoded(ctx->libctx, ctx->propq, ctx->kem_info, pub, publen));
  KRVN_RAISE_RETURN_IF(key.get() == nullptr, ERR_LIB_CRYPTO, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  krvn::OwnedBytes<> buf(static_cast<unsigned char *>(KRVN_malloc(kMaxAuthPub)));
  if (buf.get() == nullptr) return 0;
  size_t len = 0;
  // What is stored is the encoding taken back from the decoded key, not the caller's bytes.
  KRVN_RAISE_RETURN_IF(EVP_PKEY_get_octet_string_param(key.get(), kParamEncodedPub, buf.get(), kMaxAuthPub, &len) != 1,
                       ERR_LIB_CRYPTO, ERR_R_INTERNAL_ERROR, 0);
  // The old key is replaced only after the new one has been decoded and encoded without error.
  KRVN_free(ctx->authpub);
  ctx->authpub = buf.release();
  ctx->authpublen = len;
  return 1;
}

int KRVN_HPKE_CTX_get_seq(KRVN_HPKE_CTX *ctx, uint64_t *seq) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr || seq == nullptr, ERR_LIB_CRYPTO, ERR_R_PASSED_NULL_PARAMETER, 0);
  *seq = ctx->seq;
  return 1;
}

int KRVN_HPKE_CTX_set_seq(KRVN_HPKE_CTX *ctx, uint64_t seq) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr, ERR_LIB_CRYPTO, ERR_R_PASSED_NULL_PARAMETER, 0);
  // A sender that could move its sequence back would encrypt two messages under one key and nonce,
  // which breaks an AEAD. A recipient may move it, to skip lost messages or take them out of
  // order.
  KRVN_RAISE_RETURN_IF(ctx->role == KRVN_HPKE_ROLE_SENDER, ERR_LIB_CRYPTO, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  ctx->seq = seq;
  return 1;
}

// Sender's set-up: encapsulation yields the shared secret, the key schedule turns it into key,
// nonce and exporter secret. It must succeed before seal or export can work.
int KRVN_HPKE_encap(KRVN_HPKE_CTX *ctx, unsigned char *enc, size_t *enclen, const unsigned char *pub, size_t publen,
                    const unsigned char *info, size_t infolen) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr || enc == nullptr || enclen == nullptr || *enclen == 0 || pub == nullptr ||
                           publen == 0,
                       ERR_LIB_CRYPTO, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  KRVN_RAISE_RETURN_IF(ctx->role == KRVN_HPKE_ROLE_RECEIVER, ERR_LIB_CRYPTO, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  KRVN_RAISE_RETURN_IF(infolen > kMaxInfo || (infolen != 0 && info == nullptr), ERR_LIB_CRYPTO,
                       ERR_R_PASSED_INVALID_ARGUMENT, 0);
  KRVN_RAISE_RETURN_IF(*enclen < ctx->kem_info->Nenc, ERR_LIB_CRYPTO, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  // One context carries one encapsulation. A second would need new keys with the sequence back at
  // 0, so it takes a new context.
  KRVN_RAISE_RETURN_IF(ctx->shared_secret != nullptr, ERR_LIB_CRYPTO, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED, 0);
  if (do_encap(ctx, enc, enclen, pub, publen) != 1) KRVN_RAISE_RETURN(ERR_LIB_CRYPTO, ERR_R_INTERNAL_ERROR, 0);
  if (hpke_do_middle(ctx, info, infolen) != 1) {
    // A context whose schedule failed may try again, e.g. once its PSK is set.
    wipe_field(ctx->shared_secret, ctx->shared_secretlen);
    return 0;
  }
  return 1;
}

// Recipient's set-up, the mirror of encap. The info, and in the PSK modes the PSK and identifier,
// must equal the sender's; a difference is not noticed here but shows when the first message fails
// to open.
int KRVN_HPKE_decap(KRVN_HPKE_CTX *ctx, const unsigned char *enc, size_t enclen, EVP_PKEY *recippriv,
                    const unsigned char *info, size_t infolen) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr || enc == nullptr || enclen == 0 || recippriv == nullptr, ERR_LIB_CRYPTO,
                       ERR_R_PASSED_INVALID_ARGUMENT, 0);
  KRVN_RAISE_RETURN_IF(ctx->role == KRVN_HPKE_ROLE_SENDER, ERR_LIB_CRYPTO, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  KRVN_RAISE_RETURN_IF(infolen > kMaxInfo || (infolen != 0 && info == nullptr), ERR_LIB_CRYPTO,
                       ERR_R_PASSED_INVALID_ARGUMENT, 0);
  // An encapsulated key is exactly Nenc bytes; trailing bytes are not ours
  // to ignore.
  KRVN_RAISE_RETURN_IF(enclen != ctx->kem_info->Nenc, ERR_LIB_CRYPTO, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  KRVN_RAISE_RETURN_IF(ctx->shared_secret != nullptr, ERR_LIB_CRYPTO, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED, 0);
  if (do_decap(ctx, enc, enclen, recippriv) != 1) KRVN_RAISE_RETURN(ERR_LIB_CRYPTO, ERR_R_INTERNAL_ERROR, 0);
  // Clearing the shared secret lifts the "already run" mark tested above, so decap can be called
  // again after the cause is put right.
  if (hpke_do_middle(ctx, info, infolen) != 1) {
    wipe_field(ctx->shared_secret, ctx->shared_secretlen);
    return 0;
  }
  return 1;
}

// On entry ctlen holds the room in ct, on success the bytes written. Messages must reach the
// recipient's open with the sequence number they were sealed under, as it is not part of the
// output.
int KRVN_HPKE_seal(KRVN_HPKE_CTX *ctx, unsigned char *ct, size_t *ctlen, const unsigned char *aad, size_t aadlen,
                   const unsigned char *pt, size_t ptlen) {
  unsigned char nonce[kNonceLen];
  if (const int refused = start_message(ctx, KRVN_HPKE_ROLE_RECEIVER, ct, ctlen, pt, ptlen, nonce); refused != 0) {
    if (refused != kNonceRefused) ERR_raise(ERR_LIB_CRYPTO, refused);
    return 0;
  }
  const size_t T = ctx->aead_info->taglen;
  int ok = 1;
  // The first test keeps the subtraction in the second from going below zero. With a 16-byte tag,
  // 5 bytes of text need room for at least 21.
  if (*ctlen <= T || ptlen > *ctlen - T || T > kMaxTag) {
    ERR_raise(ERR_LIB_CRYPTO, ERR_R_PASSED_INVALID_ARGUMENT);
    ok = 0;
  }
  size_t outlen = 0;
  if (ok) ok = aead_run(ctx, true, nonce, aad, aadlen, pt, ptlen, ct, T, nullptr, &outlen);
  KORVANE_cleanse(nonce, sizeof nonce);
  if (!ok) KRVN_RAISE_RETURN(ERR_LIB_CRYPTO, ERR_R_INTERNAL_ERROR, 0);
  *ctlen = outlen;
  // Moves on only after success, so each finished message has had its own nonce.
  ctx->seq++;
  return 1;
}

int KRVN_HPKE_open(KRVN_HPKE_CTX *ctx, unsigned char *pt, size_t *ptlen, const unsigned char *aad, size_t aadlen,
                   const unsigned char *ct, size_t ctlen) {
  unsigned char nonce[kNonceLen];
  if (const int refused = start_message(ctx, KRVN_HPKE_ROLE_SENDER, pt, ptlen, ct, ctlen, nonce); refused != 0) {
    if (refused != kNonceRefused) ERR_raise(ERR_LIB_CRYPTO, refused);
    return 0;
  }
  const size_t T = ctx->aead_info->taglen;
  int ok = 1;
  // The input must be longer than its tag. With ctlen 21 and a 16-byte tag the body is 5 bytes, so
  // pt needs room for 5 and the tag starts at ct + 5.
  if (ctlen <= T || *ptlen < ctlen - T || T > kMaxTag) {
    ERR_raise(ERR_LIB_CRYPTO, ERR_R_PASSED_INVALID_ARGUMENT);
    ok = 0;
  }
  size_t outlen = 0;
  if (ok) {
    ok = aead_run(ctx, false, nonce, aad, aadlen, ct, ctlen - T, pt, T, ct + ctlen - T, &outlen);
    // A forged message leaves nothing of its decryption behind.
    if (!ok) KORVANE_cleanse(pt, ctlen - T);
  }
  KORVANE_cleanse(nonce, sizeof nonce);
  if (!ok) KRVN_RAISE_RETURN(ERR_LIB_CRYPTO, ERR_R_INTERNAL_ERROR, 0);
  *ptlen = outlen;
  // A message that fails to open leaves the sequence where it was, so a forged one does not put
  // the recipient out of step with the sender.
  ctx->seq++;
  return 1;
}

// Derives further secrets for the application from the exporter secret. Either role may call it,
// as often as needed, and the sequence plays no part: the same label and length give the same
// bytes on both sides.
int KRVN_HPKE_export(KRVN_HPKE_CTX *ctx, unsigned char *secret, size_t secretlen, const unsigned char *label,
                     size_t labellen) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr || secret == nullptr || secretlen == 0, ERR_LIB_CRYPTO,
                       ERR_R_PASSED_INVALID_ARGUMENT, 0);
  KRVN_RAISE_RETURN_IF(labellen > kMaxId || (labellen != 0 && label == nullptr), ERR_LIB_CRYPTO,
                       ERR_R_PASSED_INVALID_ARGUMENT, 0);
  // Set by the key schedule, so encap or decap has to have succeeded first.
  KRVN_RAISE_RETURN_IF(ctx->exportersec == nullptr, ERR_LIB_CRYPTO, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED, 0);
  KdfCtx kctx(krvn_kdf_ctx_create("HKDF", ctx->kdf_info->mdname, ctx->libctx, ctx->propq));
  KRVN_RAISE_RETURN_IF(kctx.get() == nullptr, ERR_LIB_CRYPTO, ERR_R_INTERNAL_ERROR, 0);
  unsigned char sid[6];
  suite_id(ctx->suite, sid);
  static const unsigned char kEmpty[1] = {0};
  return krvn_hpke_labeled_expand(kctx.get(), secret, secretlen, ctx->exportersec, ctx->exporterseclen,
                                  kProtocolLabel, sid, sizeof sid, "sec", label != nullptr ? label : kEmpty,
                                  labellen);
}

// Room that seal needs for clearlen bytes of text, tag included; 0 stands for an unknown suite or
// a length that would overflow.
size_t KRVN_HPKE_get_ciphertext_size(KRVN_HPKE_SUITE suite, size_t clearlen) {
  size_t enclen = 0, cipherlen = 0;
  return hpke_expansion(suite, &enclen, clearlen, &cipherlen) == 1 ? cipherlen : 0;
}

size_t KRVN_HPKE_get_public_encap_size(KRVN_HPKE_SUITE suite) {
  size_t enclen = 0, cipherlen = 0;
  // The 16 is only a filler text length: the encapsulated key's size does not depend on it.
  return hpke_expansion(suite, &enclen, 16, &cipherlen) == 1 ? enclen : 0;
}

size_t KRVN_HPKE_get_recommended_ikmelen(KRVN_HPKE_SUITE suite) {
  size_t enclen = 0, cipherlen = 0;
  if (hpke_expansion(suite, &enclen, 16, &cipherlen) != 1) return 0;
  // The expansion call served to check the suite, so this lookup of the same KEM finds its entry.
  // The recommended length is that of the KEM's private key.
  return krvn_HPKE_KEM_INFO_find_id(suite.kem_id)->Nsk;
}

}  // extern "C"
