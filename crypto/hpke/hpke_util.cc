// The KEM, KDF and AEAD description rows of RFC 9180, the HKDF context factory and the
// labelled extract and expand with their exact input layout.
#include "include/internal/hpke_util.h"

#include <cstring>

#include "include/korvane/core_names.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/proverr.h"
#include "include/internal/rand.h"

namespace {

// Holds the algorithm tables of HPKE and the key derivation steps built on them. The look-ups
// return pointers into constant tables, which callers must not free, and record an error when
// nothing matches. The labelled functions join their inputs into one temporary buffer, pass it to
// the plain extract or expand, and wipe it afterwards. Both plain functions end in one helper that
// runs the KDF context made by the factory here.
constexpr KRVN_HPKE_KEM_INFO kKems[] = {
    {0x0010, "EC", "P-256", "sha256", 32, 65, 65, 32, 0xFF},
    {0x0011, "EC", "P-384", "sha384", 48, 97, 97, 48, 0xFF},
    {0x0012, "EC", "P-521", "sha512", 64, 133, 133, 66, 0x01},
    {0x0020, "X25519", nullptr, "sha256", 32, 32, 32, 32, 0x00},
    {0x0021, "X448", nullptr, "sha512", 64, 56, 56, 56, 0x00},
};

constexpr KRVN_HPKE_KDF_INFO kKdfs[] = {
    {0x0001, "sha256", 32},
    {0x0002, "sha384", 48},
    {0x0003, "sha512", 64},
};

// The export-only row stays last: the random pick draws from the rows before it.
constexpr KRVN_HPKE_AEAD_INFO kAeads[] = {
    {0x0001, "aes-128-gcm", 16, 16, 12},
    {0x0002, "aes-256-gcm", 16, 32, 12},
    {0x0003, "chacha20-poly1305", 16, 32, 12},
    {0xFFFF, nullptr, 0, 0, 0},
};
// One less than the row count: 4 - 1 = 3, so a random pick lands on index 0, 1 or 2 and not on the
// export-only row.
constexpr uint32_t kSealingAeads = sizeof kAeads / sizeof kAeads[0] - 1;

// Picks a row from the first "among" rows, which may be fewer than the table has. A failed random
// draw gives null instead of falling back to a fixed row, and the index is checked against the
// table size before use.
template <class Row, size_t N>
const Row *pick_random(const Row (&rows)[N], uint32_t among, KRVN_LIB_CTX *libctx) {
  int err = 0;
  const uint32_t i = krvn_rand_uniform_uint32(libctx, among, &err);
  return err != 0 || i >= N ? nullptr : &rows[i];
}

constexpr char kVersionLabel[] = "HPKE-v1";
// Without the terminating zero, which must not enter the hashed input: 8 - 1 = 7 bytes.
constexpr size_t kVersionLabelLen = sizeof kVersionLabel - 1;

// HKDF modes by number: extract only, expand only.
constexpr int kModeExtract = 1;
constexpr int kModeExpand = 2;

// The one place where the KDF is run. A null salt, key or info is left out of the parameters
// altogether, while a non-null pointer with length 0 is still passed on.
int kdf_derive(EVP_KDF_CTX *kctx, unsigned char *out, size_t outlen, int mode, const unsigned char *salt,
               size_t saltlen, const unsigned char *key, size_t keylen, const unsigned char *info, size_t infolen) {
  // Five slots cover the fullest case: mode, salt, key, info and the end marker. A further
  // parameter needs a larger array.
  KRVN_PARAM params[5];
  KRVN_PARAM *p = params;
  *p++ = KRVN_PARAM_construct_int(KRVN_KDF_PARAM_MODE, &mode);
  if (salt != nullptr)
    *p++ = KRVN_PARAM_construct_octet_string(KRVN_KDF_PARAM_SALT, const_cast<unsigned char *>(salt), saltlen);
  if (key != nullptr)
    *p++ = KRVN_PARAM_construct_octet_string(KRVN_KDF_PARAM_KEY, const_cast<unsigned char *>(key), keylen);
  if (info != nullptr)
    *p++ = KRVN_PARAM_construct_octet_string(KRVN_KDF_PARAM_INFO, const_cast<unsigned char *>(info), infolen);
  *p = KRVN_PARAM_construct_end();
  if (EVP_KDF_derive(kctx, out, outlen, params) <= 0) {
    ERR_raise(ERR_LIB_PROV, PROV_R_FAILED_DURING_DERIVATION);
    return 0;
  }
  return 1;
}

// step(buffer, length) over the pieces of a labelled input, one after
// another in a buffer made for exactly their length (provider "output
// buffer too small" when it cannot be made), wiped and freed after.
struct Piece {
  const void *data;
  size_t len;
};
template <class Step>
int with_assembled(const Piece *pieces, size_t n, const Step &step) {
  size_t len = 0;
  for (size_t i = 0; i < n; ++i) {
    // Checked before adding, so the sum cannot wrap round and lead to a buffer smaller than the
    // copies below.
    if (pieces[i].len > SIZE_MAX - len) {
      ERR_raise(ERR_LIB_PROV, PROV_R_OUTPUT_BUFFER_TOO_SMALL);
      return 0;
    }
    len += pieces[i].len;
  }
  // At least one byte is requested, so that a null result can only mean failure, even when all
  // pieces are empty.
  auto *buf = static_cast<unsigned char *>(KRVN_malloc(len == 0 ? 1 : len));
  if (buf == nullptr) {
    ERR_raise(ERR_LIB_PROV, PROV_R_OUTPUT_BUFFER_TOO_SMALL);
    return 0;
  }
  size_t at = 0;
  for (size_t i = 0; i < n; ++i) {
    // An empty piece may have a null data pointer, which must not reach memcpy.
    if (pieces[i].len != 0) std::memcpy(buf + at, pieces[i].data, pieces[i].len);
    at += pieces[i].len;
  }
  // A labelled extract's input keying material is secret, and so is the
  // buffer holding it.
  const int ok = step(buf, len);
  // Runs whether or not the step succeeded, so a failed derivation also leaves no copy of the
  // input behind.
  KRVN_clear_free(buf, len);
  return ok;
}

// A null label counts as an empty one, so it adds nothing to the labelled input.
size_t text_len(const char *s) { return s == nullptr ? 0 : std::strlen(s); }

}  // namespace

extern "C" {

const KRVN_HPKE_KEM_INFO *krvn_HPKE_KEM_INFO_find_id(uint16_t kemid) {
  if (kemid != 0)
    for (const KRVN_HPKE_KEM_INFO &k : kKems)
      if (k.kem_id == kemid) return &k;
  ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_CURVE);
  return nullptr;
}

const KRVN_HPKE_KEM_INFO *krvn_HPKE_KEM_INFO_find_curve(const char *curve) {
  if (curve != nullptr)
    for (const KRVN_HPKE_KEM_INFO &k : kKems) {
      // EC rows go by their curve, the others by their key type. "p-256" finds the first row and
      // "x448" the last, but "EC" finds none.
      const char *name = k.groupname != nullptr ? k.groupname : k.keytype;
      if (KORVANE_strcasecmp(curve, name) == 0) return &k;
    }
  ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_CURVE);
  return nullptr;
}

const KRVN_HPKE_KDF_INFO *krvn_HPKE_KDF_INFO_find_id(uint16_t kdfid) {
  for (const KRVN_HPKE_KDF_INFO &k : kKdfs)
    if (k.kdf_id == kdfid) return &k;
  ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_KDF);
  return nullptr;
}

// The export-only id 0xFFFF is found too. Its row has a null cipher name and zero lengths, which
// callers must allow for before using them.
const KRVN_HPKE_AEAD_INFO *krvn_HPKE_AEAD_INFO_find_id(uint16_t aeadid) {
  for (const KRVN_HPKE_AEAD_INFO &a : kAeads)
    if (a.aead_id == aeadid) return &a;
  ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_AEAD);
  return nullptr;
}

const KRVN_HPKE_KEM_INFO *krvn_HPKE_KEM_INFO_find_random(KRVN_LIB_CTX *libctx) {
  return pick_random(kKems, sizeof kKems / sizeof kKems[0], libctx);
}

const KRVN_HPKE_KDF_INFO *krvn_HPKE_KDF_INFO_find_random(KRVN_LIB_CTX *libctx) {
  return pick_random(kKdfs, sizeof kKdfs / sizeof kKdfs[0], libctx);
}

// Draws from the sealing rows only, unlike the KEM and KDF picks, which use their whole tables.
const KRVN_HPKE_AEAD_INFO *krvn_HPKE_AEAD_INFO_find_random(KRVN_LIB_CTX *libctx) {
  return pick_random(kAeads, kSealingAeads, libctx);
}

// Makes a KDF context that the caller must free. With a digest name, the digest and any property
// query are set at once; with a null one the context comes back without a digest.
EVP_KDF_CTX *krvn_kdf_ctx_create(const char *kdfname, const char *mdname, KRVN_LIB_CTX *libctx,
                                 const char *propq) {
  EVP_KDF *kdf = EVP_KDF_fetch(libctx, kdfname, propq);
  if (kdf == nullptr) {
    ERR_raise(ERR_LIB_CRYPTO, ERR_R_FETCH_FAILED);
    return nullptr;
  }
  EVP_KDF_CTX *kctx = EVP_KDF_CTX_new(kdf);
  // The new context holds its own reference to the KDF, so the fetched one is released here on
  // success and failure alike.
  EVP_KDF_free(kdf);
  if (kctx == nullptr || mdname == nullptr) return kctx;
  KRVN_PARAM params[3];
  KRVN_PARAM *p = params;
  *p++ = KRVN_PARAM_construct_utf8_string(KRVN_KDF_PARAM_DIGEST, const_cast<char *>(mdname), 0);
  if (propq != nullptr) *p++ = KRVN_PARAM_construct_utf8_string(KRVN_KDF_PARAM_PROPERTIES, const_cast<char *>(propq), 0);
  *p = KRVN_PARAM_construct_end();
  if (EVP_KDF_CTX_set_params(kctx, params) <= 0) {
    // A context whose digest could not be set is not handed out.
    EVP_KDF_CTX_free(kctx);
    return nullptr;
  }
  return kctx;
}

// The input keying material goes in as the KDF's key, and no info is passed.
int krvn_hpke_kdf_extract(EVP_KDF_CTX *kctx, unsigned char *prk, size_t prklen, const unsigned char *salt,
                          size_t saltlen, const unsigned char *ikm, size_t ikmlen) {
  return kdf_derive(kctx, prk, prklen, kModeExtract, salt, saltlen, ikm, ikmlen, nullptr, 0);
}

// The pseudorandom key from an extract goes in as the KDF's key here; expanding takes info but no
// salt.
int krvn_hpke_kdf_expand(EVP_KDF_CTX *kctx, unsigned char *okm, size_t okmlen, const unsigned char *prk,
                         size_t prklen, const unsigned char *info, size_t infolen) {
  return kdf_derive(kctx, okm, okmlen, kModeExpand, nullptr, 0, prk, prklen, info, infolen);
}

// Extracts from version label, protocol label, suite id, label and ikm, joined in that order
// without separators. With no protocol label, a 10-byte suite id, the label "secret" and 32 bytes
// of ikm, the input is 7 + 0 + 10 + 6 + 32 = 55 bytes. The salt stays outside the joined text.
int krvn_hpke_labeled_extract(EVP_KDF_CTX *kctx, unsigned char *prk, size_t prklen, const unsigned char *salt,
                              size_t saltlen, const char *protocol_label, const unsigned char *suiteid,
                              size_t suiteidlen, const char *label, const unsigned char *ikm, size_t ikmlen) {
  const Piece pieces[] = {{kVersionLabel, kVersionLabelLen},
                          {protocol_label, text_len(protocol_label)},
                          {suiteid, suiteidlen},
                          {label, text_len(label)},
                          {ikm, ikmlen}};
  return with_assembled(pieces, sizeof pieces / sizeof pieces[0], [&](const unsigned char *in, size_t len) {
    return krvn_hpke_kdf_extract(kctx, prk, prklen, salt, saltlen, in, len);
  });
}

int krvn_hpke_labeled_expand(EVP_KDF_CTX *kctx, unsigned char *okm, size_t okmlen, const unsigned char *prk,
                             size_t prklen, const char *protocol_label, const unsigned char *suiteid,
                             size_t suiteidlen, const char *label, const unsigned char *info, size_t infolen) {
  // The output length has to fit the two-byte prefix below, so 65535 is the largest request.
  if (okmlen > 0xFFFF) {
    ERR_raise(ERR_LIB_PROV, PROV_R_OUTPUT_BUFFER_TOO_SMALL);
    return 0;
  }
  // Big-endian: a request for 300 bytes, 0x012C, gives 0x01 0x2C. As the length is part of the
  // input, a shorter request does not simply yield the start of a longer one.
  const unsigned char length[2] = {static_cast<unsigned char>(okmlen >> 8), static_cast<unsigned char>(okmlen)};
  // The order is fixed by the standard; changing it would derive different keys from those of the
  // peer.
  const Piece pieces[] = {{length, 2},
                          {kVersionLabel, kVersionLabelLen},
                          {protocol_label, text_len(protocol_label)},
                          {suiteid, suiteidlen},
                          {label, text_len(label)},
                          {info, infolen}};
  return with_assembled(pieces, sizeof pieces / sizeof pieces[0], [&](const unsigned char *in, size_t len) {
    return krvn_hpke_kdf_expand(kctx, okm, okmlen, prk, prklen, in, len);
  });
}

}  // extern "C"
