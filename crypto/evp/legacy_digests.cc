// The built-in digest records: constant method objects that name each
// digest the toolkit knows by identifier. Initialisation turns a record
// into a fetch of the provider implementation of the same name; the
// record's own functions run the primitive on the context's legacy state
// only on the legacy path (a duplicate made with EVP_MD_meth_dup, or an
// engine's record).
//
// Each record's legacy state size is that of its primitive's context, so
// the legacy path allocates the state its functions work on.
#include "include/internal/blake2.h"
#include "include/internal/evp_md.h"
#include "include/internal/md5_sha1.h"
#include "include/internal/sha3.h"
#include "include/internal/sm3.h"
#include "include/korvane/md2.h"
#include "include/korvane/md4.h"
#include "include/korvane/md5.h"
#include "include/korvane/mdc2.h"
#include "include/korvane/ripemd.h"
#include "include/korvane/sha.h"
#include "include/korvane/whrlpool.h"
#include "include/internal/sha.h"

namespace {

// Builds the constant digest records and hands out pointers to them. Each record takes its init,
// update and final from a small class of static functions; a call comes in through one of those
// pointers with an EVP_MD_CTX, state casts the context's md_data to the primitive's own struct,
// and the primitive runs on that. The cast is unchecked, so the state size given to record and the
// type its functions cast to must stay the same type. The getters at the end return addresses of
// objects with static storage, so repeated calls give the same pointer and the caller owns
// nothing.
template <class Ctx>
Ctx *state(const EVP_MD_CTX *ctx) {
  return static_cast<Ctx *>(ctx->md_data);
}

// A primitive with Init(state), Update(state, data, count) and
// Final(output, state), seen through a context's legacy state.
template <class Ctx, auto Init, auto Update, auto Final>
struct Legacy {
  static int init(EVP_MD_CTX *ctx) { return Init(state<Ctx>(ctx)); }
  static int update(EVP_MD_CTX *ctx, const void *data, size_t count) {
    // The byte-pointer cast suits primitives whose Update takes unsigned char, and converts back
    // by itself for those that take const void.
    return Update(state<Ctx>(ctx), static_cast<const unsigned char *>(data), count);
  }
  // The argument order turns round here: the record's final has the context first, the primitive
  // has the output first.
  static int final(EVP_MD_CTX *ctx, unsigned char *md) { return Final(md, state<Ctx>(ctx)); }
};

// SHA-3 and SHAKE: the padding byte tells them apart; the output length
// comes from the digest in use, or for SHAKE from the length control.
template <unsigned char Pad>
struct Keccak {
  static int init(EVP_MD_CTX *ctx) {
    // The length goes in as bits and also fixes how much input is absorbed per permutation. With
    // md_size 28 it is 224 bits, and the 200-byte Keccak state less twice 28 leaves the 144-byte
    // block that kSha3_224 declares.
    return krvn_sha3_init(state<KECCAK1600_CTX>(ctx), Pad, static_cast<size_t>(ctx->digest->md_size) * 8);
  }
  static int update(EVP_MD_CTX *ctx, const void *data, size_t count) {
    return krvn_sha3_update(state<KECCAK1600_CTX>(ctx), data, count);
  }
  static int final(EVP_MD_CTX *ctx, unsigned char *md) {
    KECCAK1600_CTX *k = state<KECCAK1600_CTX>(ctx);
    // The output length is read from the state and not from the record, which is how a length set
    // through shake_ctrl takes effect.
    return krvn_sha3_final(k, md, k->md_size);
  }
};
using Sha3 = Keccak<0x06>;
using Shake = Keccak<0x1f>;

// Answers a single command, the output length in bytes, and returns 0 for other commands or when
// the context has no state yet.
int shake_ctrl(EVP_MD_CTX *ctx, int cmd, int p1, void *) {
  if (ctx == nullptr || ctx->md_data == nullptr || cmd != EVP_MD_CTRL_XOF_LEN) return 0;
  // Changes this context's state alone. The shared record keeps its 16 or 32, which Keccak's init
  // needs unchanged because it derives the block size from it.
  state<KECCAK1600_CTX>(ctx)->md_size = static_cast<uint32_t>(p1);
  return 1;
}

// A null context is passed on as a null state, so the primitive's control function decides the
// answer; state itself would dereference the context.
int sha1_ctrl(EVP_MD_CTX *ctx, int cmd, int p1, void *p2) {
  return krvn_sha1_ctrl(ctx != nullptr ? state<SHA_CTX>(ctx) : nullptr, cmd, p1, p2);
}

// Handles a null context in the same way as sha1_ctrl, for the combined MD5 and SHA-1 state.
int md5_sha1_ctrl(EVP_MD_CTX *ctx, int cmd, int p1, void *p2) {
  return krvn_md5_sha1_ctrl(ctx != nullptr ? state<MD5_SHA1_CTX>(ctx) : nullptr, cmd, p1, p2);
}

// Differs from Legacy in its init: BLAKE2 starts from a parameter block, which is filled with
// defaults on the stack and passed to Init by address. The two aliases below bind the 2b and 2s
// variants.
template <class Ctx, class Param, void (*ParamInit)(Param *), int (*Init)(Ctx *, const Param *),
          int (*Update)(Ctx *, const void *, size_t), int (*Final)(unsigned char *, Ctx *)>
struct Blake2 {
  static int init(EVP_MD_CTX *ctx) {
    Param p;
    // Must come before Init, since the block is otherwise uninitialised stack memory.
    ParamInit(&p);
    return Init(state<Ctx>(ctx), &p);
  }
  static int update(EVP_MD_CTX *ctx, const void *data, size_t count) { return Update(state<Ctx>(ctx), data, count); }
  static int final(EVP_MD_CTX *ctx, unsigned char *md) { return Final(md, state<Ctx>(ctx)); }
};
using Blake2b = Blake2<BLAKE2B_CTX, BLAKE2B_PARAM, krvn_blake2b_param_init, krvn_blake2b_init, krvn_blake2b_update,
                       krvn_blake2b_final>;
using Blake2s = Blake2<BLAKE2S_CTX, BLAKE2S_PARAM, krvn_blake2s_param_init, krvn_blake2s_init, krvn_blake2s_update,
                       krvn_blake2s_final>;

// The digest that does nothing: input is ignored and final reports success without writing to md,
// which agrees with the result size of 0 in kNull.
struct Null {
  static int init(EVP_MD_CTX *) { return 1; }
  static int update(EVP_MD_CTX *, const void *, size_t) { return 1; }
  static int final(EVP_MD_CTX *, unsigned char *) { return 1; }
};

// One record: identifiers, sizes, flags, the functions of F and the size
// of its state.
template <class F>
constexpr EVP_MD record(int type, int pkey_type, int size, int block, uint32_t flags, int state_size,
                        krvn_md_legacy_ctrl_fn ctrl = nullptr) {
  // Value initialisation leaves the fields not set below, such as copy and cleanup, null.
  EVP_MD md{};
  md.type = type;
  md.pkey_type = pkey_type;
  md.md_size = size;
  md.flags = flags;
  // Marks the record as a built-in with static storage, in contrast to the EVP_ORIG_METH that
  // EVP_MD_meth_new sets.
  md.origin = EVP_ORIG_GLOBAL;
  md.init = F::init;
  md.update = F::update;
  md.final = F::final;
  md.block_size = block;
  md.ctx_size = state_size;
  md.md_ctrl = ctrl;
  return md;
}

constexpr uint32_t kAbsent = EVP_MD_FLAG_DIGALGID_ABSENT;

using Md2 = Legacy<MD2_CTX, MD2_Init, MD2_Update, MD2_Final>;
using Md4 = Legacy<MD4_CTX, MD4_Init, MD4_Update, MD4_Final>;
using Md5 = Legacy<MD5_CTX, MD5_Init, MD5_Update, MD5_Final>;
using Md5Sha1 = Legacy<MD5_SHA1_CTX, krvn_md5_sha1_init, krvn_md5_sha1_update, krvn_md5_sha1_final>;
using Mdc2 = Legacy<MDC2_CTX, MDC2_Init, MDC2_Update, MDC2_Final>;
using Ripemd160 = Legacy<RIPEMD160_CTX, RIPEMD160_Init, RIPEMD160_Update, RIPEMD160_Final>;
using Sha1 = Legacy<SHA_CTX, SHA1_Init, SHA1_Update, SHA1_Final>;
using Sha224 = Legacy<SHA256_CTX, SHA224_Init, SHA224_Update, SHA224_Final>;
using Sha256 = Legacy<SHA256_CTX, SHA256_Init, SHA256_Update, SHA256_Final>;
using Sha384 = Legacy<SHA512_CTX, SHA384_Init, SHA384_Update, SHA384_Final>;
using Sha512 = Legacy<SHA512_CTX, SHA512_Init, SHA512_Update, SHA512_Final>;
using Sha512_224 = Legacy<SHA512_CTX, krvn_sha512_224_init, SHA512_Update, SHA512_Final>;
using Sha512_256 = Legacy<SHA512_CTX, krvn_sha512_256_init, SHA512_Update, SHA512_Final>;
using Whirlpool = Legacy<WHIRLPOOL_CTX, WHIRLPOOL_Init, WHIRLPOOL_Update, WHIRLPOOL_Final>;
using Sm3 = Legacy<SM3_CTX, krvn_sm3_init, krvn_sm3_update, krvn_sm3_final>;

// One state type serves all the SHA-3 and SHAKE records, so they share this size.
constexpr int kKeccak = sizeof(KECCAK1600_CTX);

// The numbers in each row are type, pkey_type, result size and block size, both sizes in bytes. A
// pkey_type of 0 means there is no signature identifier, and EVP_add_digest then adds no alias.
const EVP_MD kNull = record<Null>(0, 0, 0, 0, 0, 4);
const EVP_MD kMd2 = record<Md2>(3, 7, 16, 16, 0, sizeof(MD2_CTX));
const EVP_MD kMd4 = record<Md4>(257, 396, 16, 64, 0, sizeof(MD4_CTX));
const EVP_MD kMd5 = record<Md5>(4, 8, 16, 64, 0, sizeof(MD5_CTX));
// The result is the 16 bytes of MD5 and the 20 of SHA-1, 36 in all. Both identifiers are 114, so
// registration adds no alias here either.
const EVP_MD kMd5Sha1 = record<Md5Sha1>(114, 114, 36, 64, 0, sizeof(MD5_SHA1_CTX), md5_sha1_ctrl);
const EVP_MD kMdc2 = record<Mdc2>(95, 96, 16, 8, 0, sizeof(MDC2_CTX));
const EVP_MD kRipemd160 = record<Ripemd160>(117, 119, 20, 64, 0, sizeof(RIPEMD160_CTX));
const EVP_MD kSha1 = record<Sha1>(64, 65, 20, 64, kAbsent, sizeof(SHA_CTX), sha1_ctrl);
// SHA-224 runs on the SHA-256 state, and likewise the SHA-384 and SHA-512/t records below run on
// the SHA-512 state; the size must follow the state type and not the digest's name.
const EVP_MD kSha224 = record<Sha224>(675, 671, 28, 64, kAbsent, sizeof(SHA256_CTX));
const EVP_MD kSha256 = record<Sha256>(672, 668, 32, 64, kAbsent, sizeof(SHA256_CTX));
const EVP_MD kSha384 = record<Sha384>(673, 669, 48, 128, kAbsent, sizeof(SHA512_CTX));
const EVP_MD kSha512 = record<Sha512>(674, 670, 64, 128, kAbsent, sizeof(SHA512_CTX));
const EVP_MD kSha512_224 = record<Sha512_224>(1094, 1145, 28, 128, kAbsent, sizeof(SHA512_CTX));
const EVP_MD kSha512_256 = record<Sha512_256>(1095, 1146, 32, 128, kAbsent, sizeof(SHA512_CTX));
// For the Keccak rows, block size is 200 minus twice the result size: 28 gives 144, 32 gives 136,
// 48 gives 104 and 64 gives 72. Change one and the other must follow.
const EVP_MD kSha3_224 = record<Sha3>(1096, 1116, 28, 144, kAbsent, kKeccak);
const EVP_MD kSha3_256 = record<Sha3>(1097, 1117, 32, 136, kAbsent, kKeccak);
const EVP_MD kSha3_384 = record<Sha3>(1098, 1118, 48, 104, kAbsent, kKeccak);
const EVP_MD kSha3_512 = record<Sha3>(1099, 1119, 64, 72, kAbsent, kKeccak);
// The 16 is a default output length, but it also sets the block: 200 minus 32 is 168. A different
// output length therefore belongs in the length control, not in this row.
const EVP_MD kShake128 = record<Shake>(1100, 0, 16, 168, EVP_MD_FLAG_XOF, kKeccak, shake_ctrl);
const EVP_MD kShake256 = record<Shake>(1101, 0, 32, 136, EVP_MD_FLAG_XOF, kKeccak, shake_ctrl);
const EVP_MD kWhirlpool = record<Whirlpool>(804, 0, 64, 64, 0, sizeof(WHIRLPOOL_CTX));
const EVP_MD kBlake2b512 = record<Blake2b>(1056, 0, 64, 128, 0, sizeof(BLAKE2B_CTX));
const EVP_MD kBlake2s256 = record<Blake2s>(1057, 0, 32, 64, 0, sizeof(BLAKE2S_CTX));
const EVP_MD kSm3 = record<Sm3>(1143, 1144, 32, 64, 0, sizeof(SM3_CTX));

}  // namespace

extern "C" {

const EVP_MD *EVP_md_null(void) { return &kNull; }
const EVP_MD *EVP_md2(void) { return &kMd2; }
const EVP_MD *EVP_md4(void) { return &kMd4; }
const EVP_MD *EVP_md5(void) { return &kMd5; }
const EVP_MD *EVP_md5_sha1(void) { return &kMd5Sha1; }
const EVP_MD *EVP_mdc2(void) { return &kMdc2; }
const EVP_MD *EVP_ripemd160(void) { return &kRipemd160; }
const EVP_MD *EVP_sha1(void) { return &kSha1; }
const EVP_MD *EVP_sha224(void) { return &kSha224; }
const EVP_MD *EVP_sha256(void) { return &kSha256; }
const EVP_MD *EVP_sha384(void) { return &kSha384; }
const EVP_MD *EVP_sha512(void) { return &kSha512; }
const EVP_MD *EVP_sha512_224(void) { return &kSha512_224; }
const EVP_MD *EVP_sha512_256(void) { return &kSha512_256; }
const EVP_MD *EVP_sha3_224(void) { return &kSha3_224; }
const EVP_MD *EVP_sha3_256(void) { return &kSha3_256; }
const EVP_MD *EVP_sha3_384(void) { return &kSha3_384; }
const EVP_MD *EVP_sha3_512(void) { return &kSha3_512; }
const EVP_MD *EVP_shake128(void) { return &kShake128; }
const EVP_MD *EVP_shake256(void) { return &kShake256; }
const EVP_MD *EVP_whirlpool(void) { return &kWhirlpool; }
const EVP_MD *EVP_blake2b512(void) { return &kBlake2b512; }
const EVP_MD *EVP_blake2s256(void) { return &kBlake2s256; }
const EVP_MD *EVP_sm3(void) { return &kSm3; }

}  // extern "C"
