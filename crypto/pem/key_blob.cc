// Key BLOBs: a 16-byte header and the key's numbers, little-endian and
// padded to widths the bit length fixes, for RSA and DSA keys, public and
// private.
#include <climits>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "include/internal/byte_order.h"
#include "include/internal/err.h"
#include "include/internal/key_blob.h"
#include "include/internal/owned.h"
#include "include/korvane/bio.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/dsa.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/pem.h"
#include "include/korvane/rsa.h"

namespace {

using Bn = krvn::Owned<BIGNUM, BN_clear_free>;
using Rsa = krvn::Owned<RSA, RSA_free>;
using Dsa = krvn::Owned<DSA, DSA_free>;

constexpr unsigned int kHeaderLen = 16;
constexpr unsigned char kPublicBlob = 6;
constexpr unsigned char kPrivateBlob = 7;
constexpr unsigned char kBlobVersion = 2;
// Stored little-endian, the magic shows up in the file as readable text: 0x31415352 becomes the
// bytes 52 53 41 31, which spell R, S, A, 1.
constexpr uint32_t kMagicRsaPublic = 0x31415352;   // "RSA1"
constexpr uint32_t kMagicRsaPrivate = 0x32415352;  // "RSA2"
constexpr uint32_t kMagicDssPublic = 0x31535344;   // "DSS1"
constexpr uint32_t kMagicDssPrivate = 0x32535344;  // "DSS2"
constexpr uint32_t kAlgRsaKeyx = 0xA400;
constexpr uint32_t kAlgDss = 0x2200;
constexpr int kDsaSmallWidth = 20;
// Filler after the numbers of a DSA body. krvn_blob_length counts it and write_dsa writes it, but
// krvn_b2i_DSA_after_header stops short of it.
constexpr int kDsaSeedLen = 24;
// A stream may announce no bigger body than this.
constexpr uint64_t kMaxStreamBody = 102400;
// These tags tell evp_pkey_new0_key which type its void pointer really has, so the tag must match
// the key that read_body built.
constexpr int kEvpRsa = 6;
constexpr int kEvpDsa = 116;

// Rounds up to whole bytes: 1024 bits give 128, 1025 give 129. The sum is done in 64 bits because
// a header can claim a bit length near UINT_MAX, where adding 7 in 32 bits would wrap to a tiny
// width.
uint64_t full_width(unsigned int bitlen) { return (uint64_t{bitlen} + 7) / 8; }
uint64_t half_width(unsigned int bitlen) { return (uint64_t{bitlen} + 15) / 16; }

// One little-endian number of `width` bytes; the cursor moves past it.
BIGNUM *read_number(const unsigned char **in, uint64_t width) {
  // Guards the cast to int below. The input's own length is not checked here: the caller must
  // first have compared it with krvn_blob_length.
  if (width > INT_MAX) return nullptr;
  BIGNUM *bn = BN_lebin2bn(*in, static_cast<int>(width), nullptr);
  *in += width;
  return bn;
}

// Fills the fields in list order, so the list is the layout of the body. It stops at the first
// failure, and numbers already read stay with their owners, which free them.
bool read_numbers(const unsigned char **in, std::initializer_list<std::pair<Bn *, uint64_t>> fields) {
  for (const auto &[bn, width] : fields) {
    bn->reset(read_number(in, width));
    if (!*bn) return false;
  }
  return true;
}

}  // namespace

extern "C" {

// pispub and pisdss are in-out: 0 or 1 on entry demands that kind, -1 accepts either, and on
// success both hold what was found. The cursor moves on success alone. Returns 1 on success, 0 for
// a refused header and -1 for an unknown magic, so callers test for <= 0.
int krvn_do_blob_header(const unsigned char **in, unsigned int length, unsigned int *pmagic, unsigned int *pbitlen,
                        int *pisdss, int *pispub) {
  const unsigned char *p = *in;
  if (length < kHeaderLen) return 0;
  if (p[0] == kPublicBlob) {
    KRVN_RAISE_RETURN_IF(*pispub == 0, ERR_LIB_PEM, PEM_R_EXPECTING_PRIVATE_KEY_BLOB, 0);
    *pispub = 1;
  } else if (p[0] == kPrivateBlob) {
    KRVN_RAISE_RETURN_IF(*pispub == 1, ERR_LIB_PEM, PEM_R_EXPECTING_PUBLIC_KEY_BLOB, 0);
    *pispub = 0;
  } else {
    return 0;
  }
  KRVN_RAISE_RETURN_IF(p[1] != kBlobVersion, ERR_LIB_PEM, PEM_R_BAD_VERSION_NUMBER, 0);
  // The reserved bytes and the key algorithm are not looked at.
  *pmagic = krvn::load_le32(p + 8);
  *pbitlen = krvn::load_le32(p + 12);
  int isdss = 0;
  // By now *pispub is 0 or 1, as the type byte said. The tests below therefore also refuse a BLOB
  // that contradicts itself, such as type 7 with the RSA1 magic.
  switch (*pmagic) {
    case kMagicDssPublic:
      isdss = 1;
      [[fallthrough]];
    case kMagicRsaPublic:
      KRVN_RAISE_RETURN_IF(*pispub == 0, ERR_LIB_PEM, PEM_R_EXPECTING_PRIVATE_KEY_BLOB, 0);
      break;
    case kMagicDssPrivate:
      isdss = 1;
      [[fallthrough]];
    case kMagicRsaPrivate:
      KRVN_RAISE_RETURN_IF(*pispub == 1, ERR_LIB_PEM, PEM_R_EXPECTING_PUBLIC_KEY_BLOB, 0);
      break;
    default:
      KRVN_RAISE_RETURN(ERR_LIB_PEM, PEM_R_BAD_MAGIC_NUMBER, -1);
  }
  KRVN_RAISE_RETURN_IF(isdss == 1 && *pisdss == 0, ERR_LIB_PEM, PEM_R_EXPECTING_DSS_KEY_BLOB, 0);
  KRVN_RAISE_RETURN_IF(isdss == 0 && *pisdss == 1, ERR_LIB_PEM, PEM_R_EXPECTING_RSA_KEY_BLOB, 0);
  *pisdss = isdss;
  *in = p + kHeaderLen;
  return 1;
}

// Bytes after the header. 44 is q (20) plus the filler (24), 64 adds the private value (20), and 4
// is the RSA exponent. A 2048-bit private RSA key takes 4 + 2 * 256 + 5 * 128 = 1156 bytes.
// Buffers are sized and checked by this figure, so it must change together with the readers and
// writers.
uint64_t krvn_blob_length(unsigned int bitlen, int isdss, int ispub) {
  const uint64_t n = full_width(bitlen);
  const uint64_t h = half_width(bitlen);
  if (isdss != 0) return ispub != 0 ? 44 + 3 * n : 64 + 2 * n;
  return ispub != 0 ? 4 + n : 4 + 2 * n + 5 * h;
}

// Expects the cursor just past the header with krvn_blob_length bytes behind it, as it has no
// length to check. The caller owns the result; on failure the Owned locals free what was not
// handed over.
RSA *krvn_b2i_RSA_after_header(const unsigned char **in, unsigned int bitlen, int ispub) {
  const uint64_t n = full_width(bitlen);
  const uint64_t h = half_width(bitlen);
  Bn e, mod, p, q, dmp1, dmq1, iqmp, d;
  Rsa rsa(RSA_new());
  KRVN_RAISE_RETURN_IF(!rsa, ERR_LIB_PEM, ERR_R_RSA_LIB, nullptr);
  const bool read = ispub != 0 ? read_numbers(in, {{&e, 4}, {&mod, n}})
                               : read_numbers(in, {{&e, 4}, {&mod, n}, {&p, h}, {&q, h}, {&dmp1, h}, {&dmq1, h},
                                                   {&iqmp, h}, {&d, n}});
  KRVN_RAISE_RETURN_IF(!read, ERR_LIB_PEM, ERR_R_BN_LIB, nullptr);
  if (ispub == 0) {
    // A set0 call takes ownership when it succeeds and leaves it with the caller when it fails.
    // Hence release() follows the test: done earlier it would leak on failure, and left out it
    // would free the numbers twice.
    KRVN_RAISE_RETURN_IF(RSA_set0_factors(rsa.get(), p.get(), q.get()) == 0, ERR_LIB_PEM, ERR_R_RSA_LIB, nullptr);
    p.release();
    q.release();
    KRVN_RAISE_RETURN_IF(RSA_set0_crt_params(rsa.get(), dmp1.get(), dmq1.get(), iqmp.get()) == 0, ERR_LIB_PEM,
                         ERR_R_RSA_LIB, nullptr);
    dmp1.release();
    dmq1.release();
    iqmp.release();
  }
  KRVN_RAISE_RETURN_IF(RSA_set0_key(rsa.get(), mod.get(), e.get(), d.get()) == 0, ERR_LIB_PEM, ERR_R_RSA_LIB,
                       nullptr);
  mod.release();
  e.release();
  d.release();
  return rsa.release();
}

// Same contract as the RSA reader. p, q and g lead in both kinds; then comes the public value at
// full width or the private one in 20 bytes.
DSA *krvn_b2i_DSA_after_header(const unsigned char **in, unsigned int bitlen, int ispub) {
  const uint64_t n = full_width(bitlen);
  Bn p, q, g, pub, priv;
  Dsa dsa(DSA_new());
  KRVN_RAISE_RETURN_IF(!dsa, ERR_LIB_PEM, ERR_R_DSA_LIB, nullptr);
  KRVN_RAISE_RETURN_IF(!read_numbers(in, {{&p, n}, {&q, kDsaSmallWidth}, {&g, n}}), ERR_LIB_PEM, ERR_R_BN_LIB,
                       nullptr);
  if (ispub != 0) {
    KRVN_RAISE_RETURN_IF(!read_numbers(in, {{&pub, n}}), ERR_LIB_PEM, ERR_R_BN_LIB, nullptr);
  } else {
    KRVN_RAISE_RETURN_IF(!read_numbers(in, {{&priv, kDsaSmallWidth}}), ERR_LIB_PEM, ERR_R_BN_LIB, nullptr);
    // Set ahead of the exponentiation so that BN_mod_exp takes its constant-time path for the
    // secret exponent.
    BN_set_flags(priv.get(), BN_FLG_CONSTTIME);
    // A private BLOB leaves the public value out.
    krvn::Owned<BN_CTX, BN_CTX_free> ctx(BN_CTX_new());
    pub.reset(BN_new());
    // Recomputes it as g^priv mod p; with p = 23, g = 4 and priv = 3 that is 64 mod 23 = 18.
    KRVN_RAISE_RETURN_IF(!ctx || !pub || BN_mod_exp(pub.get(), g.get(), priv.get(), p.get(), ctx.get()) == 0,
                         ERR_LIB_PEM, ERR_R_BN_LIB, nullptr);
  }
  KRVN_RAISE_RETURN_IF(DSA_set0_pqg(dsa.get(), p.get(), q.get(), g.get()) == 0, ERR_LIB_PEM, ERR_R_DSA_LIB, nullptr);
  p.release();
  q.release();
  g.release();
  KRVN_RAISE_RETURN_IF(DSA_set0_key(dsa.get(), pub.get(), priv.get()) == 0, ERR_LIB_PEM, ERR_R_DSA_LIB, nullptr);
  pub.release();
  priv.release();
  return dsa.release();
}

EVP_PKEY *evp_pkey_new0_key(void *key, int evp_type) {
  if (key == nullptr) return nullptr;
  KRVN_RAISE_RETURN_IF(evp_type != kEvpRsa && evp_type != kEvpDsa, ERR_LIB_PEM, ERR_R_INTERNAL_ERROR, nullptr);
  krvn::Owned<EVP_PKEY, EVP_PKEY_free> pkey(EVP_PKEY_new());
  bool ok = false;
  if (evp_type == kEvpRsa) {
    auto *rsa = static_cast<RSA *>(key);
    // set1 adds a reference of its own, so the one passed in is dropped next whether or not the
    // call worked. If no EVP_PKEY could be made, that free destroys the key object.
    ok = pkey && EVP_PKEY_set1_RSA(pkey.get(), rsa) != 0;
    RSA_free(rsa);
  } else {
    auto *dsa = static_cast<DSA *>(key);
    ok = pkey && EVP_PKEY_set1_DSA(pkey.get(), dsa) != 0;
    DSA_free(dsa);
  }
  KRVN_RAISE_RETURN_IF(!ok, ERR_LIB_PEM, ERR_R_EVP_LIB, nullptr);
  return pkey.release();
}

}  // extern "C"

namespace {

// The key object of a body of the type the header named.
void *read_body(const unsigned char **p, unsigned int bitlen, int isdss, int ispub) {
  return isdss != 0 ? static_cast<void *>(krvn_b2i_DSA_after_header(p, bitlen, ispub))
                    : static_cast<void *>(krvn_b2i_RSA_after_header(p, bitlen, ispub));
}

// ispub comes in as 0 or 1, which makes the header parser insist on that kind. Parsing runs on a
// copy of the cursor, so *in keeps its value even on success.
EVP_PKEY *do_b2i(const unsigned char **in, long length, int ispub) {
  const unsigned char *p = *in;
  unsigned int magic = 0, bitlen = 0;
  int isdss = -1;
  // A negative length counts as 0 and fails the header test. A length above UINT_MAX is capped for
  // the parser alone; the body test uses the full figure.
  const uint64_t given = length < 0 ? 0 : static_cast<uint64_t>(length);
  const unsigned int avail = given > UINT_MAX ? UINT_MAX : static_cast<unsigned int>(given);
  KRVN_RAISE_RETURN_IF(krvn_do_blob_header(&p, avail, &magic, &bitlen, &isdss, &ispub) <= 0, ERR_LIB_PEM,
                       PEM_R_KEYBLOB_HEADER_PARSE_ERROR, nullptr);
  // The subtraction cannot wrap, since the parser has refused fewer than 16 bytes. This must
  // precede read_body, which reads without a limit. Extra bytes after the body are ignored.
  KRVN_RAISE_RETURN_IF(given - kHeaderLen < krvn_blob_length(bitlen, isdss, ispub), ERR_LIB_PEM,
                       PEM_R_KEYBLOB_TOO_SHORT, nullptr);
  void *key = read_body(&p, bitlen, isdss, ispub);
  KRVN_RAISE_RETURN_IF(key == nullptr, ERR_LIB_PEM, PEM_R_UNSUPPORTED_PUBLIC_KEY_TYPE, nullptr);
  return evp_pkey_new0_key(key, isdss != 0 ? kEvpDsa : kEvpRsa);
}

// The bit length of a key that fits the BLOB widths, and its magic; 0 for
// one that does not.
unsigned int check_bitlen_rsa(const RSA *rsa, int ispub, uint32_t *pmagic) {
  const BIGNUM *n = nullptr, *e = nullptr, *d = nullptr;
  RSA_get0_key(rsa, &n, &e, &d);
  bool fits = n != nullptr && e != nullptr && BN_num_bits(e) <= 32;
  const unsigned int bitlen = n != nullptr ? static_cast<unsigned int>(BN_num_bits(n)) : 0;
  if (fits && ispub == 0) {
    const BIGNUM *p = nullptr, *q = nullptr, *dmp1 = nullptr, *dmq1 = nullptr, *iqmp = nullptr;
    RSA_get0_factors(rsa, &p, &q);
    RSA_get0_crt_params(rsa, &dmp1, &dmq1, &iqmp);
    const int nbyte = BN_num_bytes(n);
    const int hnbyte = static_cast<int>(half_width(bitlen));
    // The layout has room for two primes only: a further one would be lost.
    fits = d != nullptr && BN_num_bytes(d) <= nbyte && RSA_get_multi_prime_extra_count(rsa) == 0;
    // These five share the half width, so a key with unbalanced primes is refused: at 2048 bits
    // the limit is 128 bytes, and a 1032-bit prime needs 129. Missing CRT values also fail, as
    // none are computed here.
    for (const BIGNUM *bn : {p, q, dmp1, dmq1, iqmp}) fits = fits && bn != nullptr && BN_num_bytes(bn) <= hnbyte;
  }
  if (!fits) {
    KRVN_RAISE_FOR("check_bitlen_rsa", ERR_LIB_PEM, PEM_R_UNSUPPORTED_KEY_COMPONENTS);
    return 0;
  }
  *pmagic = ispub != 0 ? kMagicRsaPublic : kMagicRsaPrivate;
  return bitlen;
}

unsigned int check_bitlen_dsa(const DSA *dsa, int ispub, uint32_t *pmagic) {
  const BIGNUM *p = nullptr, *q = nullptr, *g = nullptr, *pub = nullptr, *priv = nullptr;
  DSA_get0_pqg(dsa, &p, &q, &g);
  DSA_get0_key_pair(dsa, &pub, &priv);
  const int bitlen = p != nullptr ? BN_num_bits(p) : 0;
  // p must fill whole bytes and q must have exactly 160 bits to suit its 20-byte field, so a key
  // with a 256-bit q is refused.
  bool fits = p != nullptr && q != nullptr && g != nullptr && (bitlen & 7) == 0 && BN_num_bits(q) == 160 &&
              BN_num_bits(g) <= bitlen;
  if (ispub != 0)
    fits = fits && pub != nullptr && BN_num_bits(pub) <= bitlen;
  else
    fits = fits && priv != nullptr && BN_num_bits(priv) <= 160;
  if (!fits) {
    KRVN_RAISE_FOR("check_bitlen_dsa", ERR_LIB_PEM, PEM_R_UNSUPPORTED_KEY_COMPONENTS);
    return 0;
  }
  *pmagic = ispub != 0 ? kMagicDssPublic : kMagicDssPrivate;
  return static_cast<unsigned int>(bitlen);
}

// Pads with zero bytes at the high end: 65537 in 4 bytes is 01 00 01 00. The result of
// BN_bn2lebinpad is not looked at, so a check_bitlen function must have accepted the key first.
void write_number(unsigned char **p, const BIGNUM *bn, uint64_t width) {
  BN_bn2lebinpad(bn, *p, static_cast<int>(width));
  *p += width;
}

void write_rsa(unsigned char **p, const RSA *rsa, unsigned int bitlen, int ispub) {
  const uint64_t n = full_width(bitlen);
  const uint64_t h = half_width(bitlen);
  const BIGNUM *mod = nullptr, *e = nullptr, *d = nullptr;
  RSA_get0_key(rsa, &mod, &e, &d);
  write_number(p, e, 4);
  write_number(p, mod, n);
  if (ispub != 0) return;
  const BIGNUM *bp = nullptr, *bq = nullptr, *dmp1 = nullptr, *dmq1 = nullptr, *iqmp = nullptr;
  RSA_get0_factors(rsa, &bp, &bq);
  RSA_get0_crt_params(rsa, &dmp1, &dmq1, &iqmp);
  for (const BIGNUM *bn : {bp, bq, dmp1, dmq1, iqmp}) write_number(p, bn, h);
  write_number(p, d, n);
}

void write_dsa(unsigned char **p, const DSA *dsa, unsigned int bitlen, int ispub) {
  const uint64_t n = full_width(bitlen);
  const BIGNUM *bp = nullptr, *q = nullptr, *g = nullptr, *pub = nullptr, *priv = nullptr;
  DSA_get0_pqg(dsa, &bp, &q, &g);
  DSA_get0_key_pair(dsa, &pub, &priv);
  write_number(p, bp, n);
  write_number(p, q, kDsaSmallWidth);
  write_number(p, g, n);
  if (ispub != 0)
    write_number(p, pub, n);
  else
    write_number(p, priv, kDsaSmallWidth);
  // Where a seed record would stand: none is kept.
  std::memset(*p, 0xff, kDsaSeedLen);
  *p += kDsaSeedLen;
}

// out selects the mode. Null asks for the size alone; a pointer to null receives a new buffer that
// the caller must free; a pointer to a buffer needs room for the whole BLOB and is moved past it.
// Returns the length or -1.
int do_i2b(unsigned char **out, const EVP_PKEY *pk, int ispub) {
  const RSA *rsa = nullptr;
  const DSA *dsa = nullptr;
  uint32_t magic = 0;
  unsigned int bitlen = 0;
  if (EVP_PKEY_is_a(pk, "RSA")) {
    rsa = EVP_PKEY_get0_RSA(pk);
    if (rsa == nullptr) return -1;
    bitlen = check_bitlen_rsa(rsa, ispub, &magic);
  } else if (EVP_PKEY_is_a(pk, "DSA")) {
    dsa = EVP_PKEY_get0_DSA(pk);
    if (dsa == nullptr) return -1;
    bitlen = check_bitlen_dsa(dsa, ispub, &magic);
  } else {
    return -1;
  }
  if (bitlen == 0) return -1;
  const uint64_t total = kHeaderLen + krvn_blob_length(bitlen, dsa != nullptr, ispub);
  if (total > INT_MAX) return -1;
  const int outlen = static_cast<int>(total);
  if (out == nullptr) return outlen;
  unsigned char *p = *out;
  // Either way p keeps the start of the BLOB, even where *out already points past its end.
  if (p == nullptr) {
    p = static_cast<unsigned char *>(KRVN_malloc(total));
    if (p == nullptr) return -1;
    *out = p;
  } else {
    *out += outlen;
  }
  p[0] = ispub != 0 ? kPublicBlob : kPrivateBlob;
  p[1] = kBlobVersion;
  p[2] = 0;
  p[3] = 0;
  krvn::store_le32(p + 4, dsa != nullptr ? kAlgDss : kAlgRsaKeyx);
  krvn::store_le32(p + 8, magic);
  krvn::store_le32(p + 12, bitlen);
  p += kHeaderLen;
  if (dsa != nullptr)
    write_dsa(&p, dsa, bitlen, ispub);
  else
    write_rsa(&p, rsa, bitlen, ispub);
  return outlen;
}

int do_i2b_bio(BIO *out, const EVP_PKEY *pk, int ispub) {
  // Null makes do_i2b allocate the buffer; when it fails, there is nothing to free.
  unsigned char *buf = nullptr;
  const int len = do_i2b(&buf, pk, ispub);
  if (len <= 0) return -1;
  const int written = BIO_write(out, buf, len);
  // A private BLOB holds the key itself.
  KRVN_clear_free(buf, static_cast<size_t>(len));
  return written == len ? len : -1;
}

}  // namespace

extern "C" {

// ispub is in-out as in krvn_do_blob_header, so a caller may pass -1 and learn which kind it was.
// Reads the header, then just the body length it implies; a short read of either fails.
EVP_PKEY *krvn_b2i_bio(BIO *in, int *ispub) {
  unsigned char hdr[kHeaderLen];
  KRVN_RAISE_RETURN_IF(BIO_read(in, hdr, kHeaderLen) != static_cast<int>(kHeaderLen), ERR_LIB_PEM,
                       PEM_R_KEYBLOB_TOO_SHORT, nullptr);
  const unsigned char *p = hdr;
  unsigned int magic = 0, bitlen = 0;
  int isdss = -1;
  if (krvn_do_blob_header(&p, kHeaderLen, &magic, &bitlen, &isdss, ispub) <= 0) return nullptr;
  const uint64_t length = krvn_blob_length(bitlen, isdss, *ispub);
  // The bit length is the stream's own claim, so it is bounded before memory is taken for it:
  // 0xFFFFFFFF bits in a public RSA header would ask for 4 + 2^29 bytes. The bound also keeps the
  // int casts below in range.
  KRVN_RAISE_RETURN_IF(length > kMaxStreamBody, ERR_LIB_PEM, PEM_R_HEADER_TOO_LONG, nullptr);
  krvn::SecretBytes buf(static_cast<unsigned char *>(KRVN_malloc(length)), length);
  if (buf.get() == nullptr) return nullptr;
  KRVN_RAISE_RETURN_IF(BIO_read(in, buf.get(), static_cast<int>(length)) != static_cast<int>(length), ERR_LIB_PEM,
                       PEM_R_KEYBLOB_TOO_SHORT, nullptr);
  p = buf.get();
  void *key = read_body(&p, bitlen, isdss, *ispub);
  KRVN_RAISE_RETURN_IF(key == nullptr, ERR_LIB_PEM, PEM_R_UNSUPPORTED_PUBLIC_KEY_TYPE, nullptr);
  return evp_pkey_new0_key(key, isdss != 0 ? kEvpDsa : kEvpRsa);
}

EVP_PKEY *b2i_PrivateKey(const unsigned char **in, long length) { return do_b2i(in, length, 0); }
EVP_PKEY *b2i_PublicKey(const unsigned char **in, long length) { return do_b2i(in, length, 1); }

EVP_PKEY *b2i_PrivateKey_bio(BIO *in) {
  // Passed by address because krvn_b2i_bio reports the kind through it; with 0 a public BLOB is an
  // error.
  int ispub = 0;
  return krvn_b2i_bio(in, &ispub);
}

EVP_PKEY *b2i_PublicKey_bio(BIO *in) {
  int ispub = 1;
  return krvn_b2i_bio(in, &ispub);
}

int i2b_PrivateKey_bio(BIO *out, const EVP_PKEY *pk) { return do_i2b_bio(out, pk, 0); }
int i2b_PublicKey_bio(BIO *out, const EVP_PKEY *pk) { return do_i2b_bio(out, pk, 1); }

int krvn_i2b_private_blob(unsigned char **out, const EVP_PKEY *pk) { return do_i2b(out, pk, 0); }

}  // extern "C"
