// The ANSI X9.42 key derivation of RFC 2631: the shared secret ZZ hashed
// with a DER OtherInfo naming the key-encryption algorithm and carrying a
// 32-bit counter, block after block. The OtherInfo is encoded once and
// only its counter bytes change between blocks.
#include <cstdint>
#include <cstring>

#include "include/internal/der_writer.h"
#include "include/internal/err.h"
#include "include/internal/wpacket.h"
#include "include/korvane/core_names.h"
#include "include/korvane/crypto_str.h"
#include "providers/common/param_descr.h"
#include "providers/implementations/kdfs/kdfcommon.h"
#include "providers/implementations/kdfs/kdfs.h"

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;

// Parameters gather in a KDF_X942 context, set beforehand or passed with the derive call, because
// x942kdf_derive first runs x942kdf_set_ctx_params on its own array. Derive then refuses clashing
// fields and a missing secret, digest or algorithm, and has x942_encode_otherinfo build the DER.
// That buffer goes to x942kdf_hash_kdm, which rewrites the counter through a pointer into it for
// each block of output. The key-encryption algorithm has to be chosen before deriving, since it
// supplies both the encoded identifier and the key length named beside it.
constexpr size_t kMaxInput = size_t{1} << 30;
// Bounds a key length in bytes so that its bit count fits the 32-bit keybits field: 0xFFFFFF * 8
// is 0x7FFFFF8.
constexpr size_t kMaxDkmLen = 0xFFFFFF;
// Content length of the counter's OCTET STRING; x942_encode_otherinfo compares the DER length
// octet with it.
constexpr size_t kCounterLen = 4;

// The byte fields filled through store stay null until a non-empty value arrives, so null means
// "not given" in the checks of x942kdf_derive. Every field is named again in the Frame list below,
// and a field added here needs its entry there too.
struct KDF_X942 {
  void *provctx;
  PROV_DIGEST digest;
  unsigned char *secret;
  size_t secret_len;
  unsigned char *acvpinfo;
  size_t acvpinfo_len;
  unsigned char *partyuinfo, *partyvinfo, *supp_pubinfo, *supp_privinfo;
  size_t partyuinfo_len, partyvinfo_len, supp_pubinfo_len, supp_privinfo_len;
  // Key length in bytes of the chosen algorithm, set together with cek_oid by find_alg_id. It only
  // feeds the OtherInfo; how many bytes are derived is the caller's outlen.
  size_t dkm_len;
  const unsigned char *cek_oid;
  size_t cek_oid_len;
  // Nonzero puts dkm_len * 8 into the OtherInfo under tag [2]. supp_pubinfo takes the same tag, so
  // the two exclude each other.
  int use_keybits;
};

// A row ties a cipher name to its identifier and its key length in bytes, so that find_alg_id
// takes all of them from one match.
struct KekAlg {
  const char *name;
  const unsigned char *oid;
  size_t oid_len;
  size_t keklen;
};

// The complete DER of each algorithm's OBJECT IDENTIFIER.
constexpr unsigned char kAes128Wrap[] = {0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x01, 0x05};
constexpr unsigned char kAes192Wrap[] = {0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x01, 0x19};
constexpr unsigned char kAes256Wrap[] = {0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x01, 0x2D};
constexpr unsigned char kDes3Wrap[] = {0x06, 0x0B, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x10, 0x03, 0x06};

// A cipher that can be fetched but matches no row is refused. The identifier lengths include the
// tag and length octets, because krvn_der_w_precompiled emits the bytes as they stand.
constexpr KekAlg kKekAlgs[] = {
    {"AES-128-WRAP", kAes128Wrap, sizeof kAes128Wrap, 16},
    {"AES-192-WRAP", kAes192Wrap, sizeof kAes192Wrap, 24},
    {"AES-256-WRAP", kAes256Wrap, sizeof kAes256Wrap, 32},
    {"DES3-WRAP", kDes3Wrap, sizeof kDes3Wrap, 24},
};

// The key bits are named in the OtherInfo unless told otherwise.
void use_keybits(KDF_X942 *ctx) { ctx->use_keybits = 1; }

// The algorithm's identifier points into the constant table above, so a
// copy shares it.
namespace kdf = krvn::prov::kdf;
using Frame = kdf::ContextOf<KDF_X942, kdf::Provider<&KDF_X942::provctx>, kdf::Fresh<use_keybits>,
                             kdf::Secret<&KDF_X942::secret, &KDF_X942::secret_len>,
                             kdf::Secret<&KDF_X942::acvpinfo, &KDF_X942::acvpinfo_len>,
                             kdf::Secret<&KDF_X942::partyuinfo, &KDF_X942::partyuinfo_len>,
                             kdf::Secret<&KDF_X942::partyvinfo, &KDF_X942::partyvinfo_len>,
                             kdf::Secret<&KDF_X942::supp_pubinfo, &KDF_X942::supp_pubinfo_len>,
                             kdf::Secret<&KDF_X942::supp_privinfo, &KDF_X942::supp_privinfo_len>,
                             kdf::Digest<&KDF_X942::digest>, kdf::Value<&KDF_X942::cek_oid>,
                             kdf::Value<&KDF_X942::cek_oid_len>, kdf::Value<&KDF_X942::dkm_len>,
                             kdf::Value<&KDF_X942::use_keybits>>;

// An empty value leaves the stored one; any other replaces it, the old
// bytes wiped first since several of these carry secrets.
int store(const KRVN_PARAM *p, unsigned char *&dst, size_t &len) {
  // An absent parameter counts as success too, so callers can pass the result of a locate call
  // straight in without testing it.
  if (p == nullptr || p->data_size == 0 || p->data == nullptr) return 1;
  return krvn::prov::take_bytes(p, dst, len);
}

// The first parameter of the array, or the second when it lacks the first.
const KRVN_PARAM *either(const KRVN_PARAM params[], const char *name, const char *fallback) {
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, name);
  // A first parameter that is present but empty still wins over the fallback, and store then
  // leaves the field as it was.
  return p != nullptr ? p : KRVN_PARAM_locate_const(params, fallback);
}

// Fetches the cipher and compares it with the table rows, so a name is judged by the cipher it
// resolves to and not by its spelling. The context is written only after a match; a failed lookup
// keeps the earlier algorithm.
int find_alg_id(KRVN_LIB_CTX *libctx, const char *name, const char *propq, KDF_X942 *ctx) {
  EVP_CIPHER *cipher = EVP_CIPHER_fetch(libctx, name, propq);
  const KekAlg *found = nullptr;
  if (cipher != nullptr)
    for (const KekAlg &a : kKekAlgs)
      if (EVP_CIPHER_is_a(cipher, a.name)) {
        found = &a;
        break;
      }
  // The cipher was needed only for the comparison. found points into kKekAlgs and outlives it.
  EVP_CIPHER_free(cipher);
  if (found == nullptr) {
    ERR_raise(ERR_LIB_PROV, PROV_R_UNSUPPORTED_CEK_ALG);
    return 0;
  }
  ctx->cek_oid = found->oid;
  ctx->cek_oid_len = found->oid_len;
  ctx->dkm_len = found->keklen;
  return 1;
}

// Applies the parameters that are present and leaves the other fields alone. Fields are updated
// one after another, so a failure part way keeps those already stored.
int x942kdf_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<KDF_X942 *>(vctx);
  if (params == nullptr) return 1;
  KRVN_LIB_CTX *libctx = krvn::prov::libctx_of(ctx);
  if (krvn::prov::load_fixed_digest(&ctx->digest, params, libctx) == 0) return 0;
  if (store(either(params, KRVN_KDF_PARAM_SECRET, KRVN_KDF_PARAM_KEY), ctx->secret, ctx->secret_len) == 0 ||
      store(KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_X942_ACVPINFO), ctx->acvpinfo, ctx->acvpinfo_len) == 0 ||
      store(either(params, KRVN_KDF_PARAM_X942_PARTYUINFO, KRVN_KDF_PARAM_UKM), ctx->partyuinfo,
            ctx->partyuinfo_len) == 0 ||
      store(KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_X942_PARTYVINFO), ctx->partyvinfo,
            ctx->partyvinfo_len) == 0)
    return 0;
  const KRVN_PARAM *p;
  // This has to run before the supp_pubinfo step, which sets the flag to 0: with both in one array
  // supp_pubinfo wins. A nonzero use_keybits sent in a later call turns the flag on again, and
  // derive then refuses the pair.
  if ((p = KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_X942_USE_KEYBITS)) != nullptr &&
      KRVN_PARAM_get_int(p, &ctx->use_keybits) == 0)
    return 0;
  if ((p = KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_X942_SUPP_PUBINFO)) != nullptr) {
    if (store(p, ctx->supp_pubinfo, ctx->supp_pubinfo_len) == 0) return 0;
    // The presence of the parameter is enough to switch the key bits off, even when its value is
    // empty.
    ctx->use_keybits = 0;
  }
  if (store(KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_X942_SUPP_PRIVINFO), ctx->supp_privinfo,
            ctx->supp_privinfo_len) == 0)
    return 0;
  if ((p = KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_CEK_ALG)) != nullptr) {
    if (p->data_type != KRVN_PARAM_UTF8_STRING) return 0;
    const char *propq = nullptr;
    // The property query steers the cipher fetch and is not stored in the context, so a later call
    // that names another algorithm has to bring its own.
    if (const KRVN_PARAM *q = KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_PROPERTIES); q != nullptr) {
      if (q->data_type != KRVN_PARAM_UTF8_STRING) return 0;
      propq = static_cast<const char *>(q->data);
    }
    if (find_alg_id(libctx, static_cast<const char *>(p->data), propq, ctx) == 0) return 0;
  }
  return 1;
}

// A borrowed view of the context for one encoding; it owns nothing. A null optional pointer or a
// keybits of 0 leaves that element out of the DER. x942kdf_derive initialises it by position, so
// the member order here and the list there must change together.
struct OtherInfo {
  const unsigned char *oid;
  size_t oid_len;
  const unsigned char *acvp, *partyu, *partyv, *supp_pub, *supp_priv;
  size_t acvp_len, partyu_len, partyv_len, supp_pub_len, supp_priv_len;
  uint32_t keybits;
};

// One end-first pass over the writer, last element first; `counter` gets
// where the counter's OCTET STRING header landed (null when only counting).
int der_encode_sharedinfo(WPACKET *pkt, const OtherInfo &oi, unsigned char **counter) {
  // Because writing runs backwards, each begin_sequence closes off the end and each end_sequence
  // puts the header in front. Read forwards, the result is SEQUENCE { SEQUENCE { oid, counter },
  // acvp, [0] partyu, [1] partyv, [2] keybits or supp_pub, [3] supp_priv }. The position must be
  // taken right after the counter is written; once the identifier is in front of it, the writer's
  // current position is that of the identifier.
  return krvn_der_w_begin_sequence(pkt, -1) &&
         (oi.supp_priv == nullptr || krvn_der_w_octet_string(pkt, 3, oi.supp_priv, oi.supp_priv_len)) &&
         (oi.supp_pub == nullptr || krvn_der_w_octet_string(pkt, 2, oi.supp_pub, oi.supp_pub_len)) &&
         (oi.keybits == 0 || krvn_der_w_octet_string_uint32(pkt, 2, oi.keybits)) &&
         (oi.partyv == nullptr || krvn_der_w_octet_string(pkt, 1, oi.partyv, oi.partyv_len)) &&
         (oi.partyu == nullptr || krvn_der_w_octet_string(pkt, 0, oi.partyu, oi.partyu_len)) &&
         (oi.acvp == nullptr || krvn_der_w_precompiled(pkt, -1, oi.acvp, oi.acvp_len)) &&
         krvn_der_w_begin_sequence(pkt, -1) && krvn_der_w_octet_string_uint32(pkt, -1, 1) &&
         ((*counter = wpacket_get_curr(pkt)), 1) && krvn_der_w_precompiled(pkt, -1, oi.oid, oi.oid_len) &&
         krvn_der_w_end_sequence(pkt, -1) && krvn_der_w_end_sequence(pkt, -1) && wpacket_finish(pkt);
}

// The OtherInfo sized by a counting pass, then written into a buffer it
// fills exactly; `counter` points at the four counter bytes inside it.
int x942_encode_otherinfo(size_t keylen, const OtherInfo &in, unsigned char **der, size_t *der_len,
                          unsigned char **counter) {
  if (keylen > kMaxDkmLen) return 0;
  OtherInfo oi = in;
  // AES-128-WRAP gives 16 * 8 = 128 and DES3-WRAP 24 * 8 = 192. Derive passes a keylen of 0 when
  // use_keybits is off, which yields 0 and drops the element.
  oi.keybits = static_cast<uint32_t>(keylen * 8);
  WPACKET pkt;
  unsigned char *where = nullptr;
  size_t len = 0;
  // The null packet stores nothing and just counts, so the same encoder yields the exact length
  // for the allocation.
  if (!wpacket_init_null_der(&pkt)) return 0;
  if (!der_encode_sharedinfo(&pkt, oi, &where) || !wpacket_get_total_written(&pkt, &len) || len == 0) {
    wpacket_cleanup(&pkt);
    return 0;
  }
  auto *buf = static_cast<unsigned char *>(KRVN_zalloc(len));
  if (buf == nullptr) return 0;
  if (!wpacket_init_der(&pkt, buf, len)) {
    KRVN_free(buf);
    return 0;
  }
  where = nullptr;
  // In an exactly sized buffer an end-first writer must finish at buf itself; any other position
  // means the two passes disagreed. The other tests establish that where lies inside the buffer on
  // an OCTET STRING header with length 4, because the hash loop writes four bytes through counter
  // without looking again.
  if (!der_encode_sharedinfo(&pkt, oi, &where) || wpacket_get_curr(&pkt) != buf || where == nullptr ||
      where < buf || where + 2 + kCounterLen > buf + len || where[0] != 0x04 || where[1] != kCounterLen) {
    wpacket_cleanup(&pkt);
    KRVN_clear_free(buf, len);
    return 0;
  }
  *der = buf;
  *der_len = len;
  *counter = where + 2;
  // The caller now owns the buffer and frees it with its length; counter points into it and is
  // valid no longer than that.
  return 1;
}

// Each block is the digest of z followed by der, with the big-endian block number, from 1 on,
// placed in der first. With a 20-byte digest and an outlen of 24, block 1 gives 20 bytes and block
// 2 the last 4. The caller's der is modified, so it must be writable and used by nobody else
// meanwhile.
int x942kdf_hash_kdm(const EVP_MD *md, const unsigned char *z, size_t z_len, unsigned char *der, size_t der_len,
                     unsigned char *counter, unsigned char *out, size_t outlen) {
  // The bound on outlen also keeps the 32-bit counter from wrapping: at one byte or more per
  // block, 2^30 bytes take at most 2^30 blocks.
  if (z_len > kMaxInput || der_len > kMaxInput || outlen > kMaxInput || outlen == 0) {
    ERR_raise(ERR_LIB_PROV, PROV_R_BAD_LENGTH);
    return 0;
  }
  const int hlen = EVP_MD_get_size(md);
  if (hlen <= 0) return 0;
  EVP_MD_CTX *tmpl = EVP_MD_CTX_new(), *c = EVP_MD_CTX_new();
  unsigned char last[EVP_MAX_MD_SIZE];
  // tmpl keeps the freshly initialised state, and every block starts from a copy of it instead of
  // another init.
  int ok = tmpl != nullptr && c != nullptr && EVP_DigestInit_ex(tmpl, md, nullptr) == 1 ? 1 : 0;
  for (uint32_t i = 1; ok == 1 && outlen != 0; ++i) {
    counter[0] = static_cast<unsigned char>(i >> 24);
    counter[1] = static_cast<unsigned char>(i >> 16);
    counter[2] = static_cast<unsigned char>(i >> 8);
    counter[3] = static_cast<unsigned char>(i);
    ok = EVP_MD_CTX_copy_ex(c, tmpl) == 1 && EVP_DigestUpdate(c, z, z_len) == 1 &&
                 EVP_DigestUpdate(c, der, der_len) == 1
             ? 1
             : 0;
    if (ok == 0) break;
    // A full block is written straight to out. A shorter tail goes through last, since the digest
    // writes hlen bytes and would run past the end of out.
    if (outlen >= static_cast<size_t>(hlen)) {
      ok = EVP_DigestFinal_ex(c, out, nullptr) == 1 ? 1 : 0;
      out += hlen;
      outlen -= static_cast<size_t>(hlen);
    } else {
      ok = EVP_DigestFinal_ex(c, last, nullptr) == 1 ? 1 : 0;
      if (ok == 1) std::memcpy(out, last, outlen);
      outlen = 0;
    }
  }
  EVP_MD_CTX_free(c);
  EVP_MD_CTX_free(tmpl);
  // After a short tail, last still holds the derived bytes just copied and the unused rest of the
  // block.
  KORVANE_cleanse(last, sizeof last);
  return ok;
}

// Parameters given here stay in the context for later calls, just as if they had been set
// beforehand.
int x942kdf_derive(void *vctx, unsigned char *out, size_t outlen, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<KDF_X942 *>(vctx);
  if (!krvn_prov_is_running() || x942kdf_set_ctx_params(ctx, params) == 0) return 0;
  KRVN_RAISE_RETURN_IF(ctx->use_keybits != 0 && ctx->supp_pubinfo != nullptr, ERR_LIB_PROV, PROV_R_INVALID_PUBINFO,
                       0);
  // acvpinfo is emitted as a ready-made encoding in the place of the party and supplementary
  // fields, so none of them may be set beside it.
  KRVN_RAISE_RETURN_IF(ctx->acvpinfo != nullptr && (ctx->partyuinfo != nullptr || ctx->partyvinfo != nullptr ||
                                                    ctx->supp_pubinfo != nullptr || ctx->supp_privinfo != nullptr),
                       ERR_LIB_PROV, PROV_R_INVALID_DATA, 0);
  // An empty secret ends here as well, because store skips it and the pointer stays null.
  KRVN_RAISE_RETURN_IF(ctx->secret == nullptr, ERR_LIB_PROV, PROV_R_MISSING_SECRET, 0);
  const EVP_MD *md = krvn_prov_digest_md(&ctx->digest);
  KRVN_RAISE_RETURN_IF(md == nullptr, ERR_LIB_PROV, PROV_R_MISSING_MESSAGE_DIGEST, 0);
  KRVN_RAISE_RETURN_IF(ctx->cek_oid == nullptr, ERR_LIB_PROV, PROV_R_MISSING_CEK_ALG, 0);
  KRVN_RAISE_RETURN_IF(ctx->partyuinfo != nullptr && ctx->partyuinfo_len >= kMaxInput, ERR_LIB_PROV,
                       PROV_R_INVALID_UKM_LENGTH, 0);
  const OtherInfo oi{ctx->cek_oid,        ctx->cek_oid_len,   ctx->acvpinfo,     ctx->partyuinfo,
                     ctx->partyvinfo,     ctx->supp_pubinfo,  ctx->supp_privinfo, ctx->acvpinfo_len,
                     ctx->partyuinfo_len, ctx->partyvinfo_len, ctx->supp_pubinfo_len, ctx->supp_privinfo_len,
                     0};
  unsigned char *der = nullptr, *counter = nullptr;
  size_t der_len = 0;
  // The encoded length is the algorithm's and not outlen: AES-256-WRAP names 256 bits however many
  // bytes are asked for.
  if (x942_encode_otherinfo(ctx->use_keybits != 0 ? ctx->dkm_len : 0, oi, &der, &der_len, &counter) == 0) {
    ERR_raise(ERR_LIB_PROV, PROV_R_BAD_ENCODING);
    return 0;
  }
  const int ok = x942kdf_hash_kdm(md, ctx->secret, ctx->secret_len, der, der_len, counter, out, outlen);
  // The DER contains the private supplementary info when given, so it is wiped on release, whether
  // or not the hashing succeeded.
  KRVN_clear_free(der, der_len);
  return ok;
}

// The digest's output length in bytes, or 0 when none is set (with an error raised) or its size is
// not positive.
int x942kdf_size(KDF_X942 *ctx) {
  const EVP_MD *md = krvn_prov_digest_md(&ctx->digest);
  if (md == nullptr) {
    ERR_raise(ERR_LIB_PROV, PROV_R_MISSING_MESSAGE_DIGEST);
    return 0;
  }
  const int len = EVP_MD_get_size(md);
  return len > 0 ? len : 0;
}

// An array without the size parameter is a success that changes nothing.
int x942kdf_get_ctx_params(void *vctx, KRVN_PARAM params[]) {
  KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_KDF_PARAM_SIZE);
  if (p == nullptr) return 1;
  return KRVN_PARAM_set_size_t(p, static_cast<size_t>(x942kdf_size(static_cast<KDF_X942 *>(vctx))));
}

// The list is the same for every context, so both arguments are ignored. It has to stay in step
// with the names x942kdf_set_ctx_params looks up.
const KRVN_PARAM *x942kdf_settable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {param_descr(KRVN_KDF_PARAM_PROPERTIES, KRVN_PARAM_UTF8_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_DIGEST, KRVN_PARAM_UTF8_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_SECRET, KRVN_PARAM_OCTET_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_KEY, KRVN_PARAM_OCTET_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_UKM, KRVN_PARAM_OCTET_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_X942_ACVPINFO, KRVN_PARAM_OCTET_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_X942_PARTYUINFO, KRVN_PARAM_OCTET_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_X942_PARTYVINFO, KRVN_PARAM_OCTET_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_X942_SUPP_PUBINFO, KRVN_PARAM_OCTET_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_X942_SUPP_PRIVINFO, KRVN_PARAM_OCTET_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_X942_USE_KEYBITS, KRVN_PARAM_INTEGER, sizeof(int)),
                                     param_descr(KRVN_KDF_PARAM_CEK_ALG, KRVN_PARAM_UTF8_STRING, 0),
                                     param_end()};
  return known;
}

}  // namespace

extern "C" {

const KRVN_DISPATCH krvn_kdf_x942_kdf_functions[] = {
    KRVN_KDF_FRAME_FUNCTIONS(Frame, x942kdf_derive, krvn::prov::size_gettable_ctx_params,
                             x942kdf_settable_ctx_params, x942kdf_get_ctx_params, x942kdf_set_ctx_params)};

}  // extern "C"
