// MB/s of the toolkit's ciphers and AES modes beside Nettle's versions of
// the same operations (encryption only; AEAD modes include their tag).
// The modes' own cost shows as their time over ECB's on the same data; for
// figures worth comparing pin the run to one core and take medians, e.g.
//   taskset -c 3 cipher_bench --benchmark_filter='AES-128-(ECB|CTR|CCM)'
//     --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
#include <nettle/aes.h>
#include <nettle/arctwo.h>
#include <nettle/blowfish.h>
#include <nettle/camellia.h>
#include <nettle/cast128.h>
#include <nettle/cbc.h>
#include <nettle/ccm.h>
#include <nettle/cfb.h>
#include <nettle/chacha.h>
#include <nettle/ctr.h>
#include <nettle/des.h>
#include <nettle/gcm.h>
#include <nettle/xts.h>

#include <cstring>
#include <memory>

#include "bench/bench_support.h"
#include "include/korvane/aes.h"
#include "include/korvane/modes.h"

#if __has_include("include/internal/chacha.h")
#include "include/internal/chacha.h"
// Registers encryption benchmarks for block ciphers, their modes and ChaCha20, pairing rows of the
// same algorithm name where both libraries have the cipher. The register functions hand a key
// set-up and a message body to keyed(), which runs the set-up once and wraps the body as a
// qbench::Run; the local add() then registers that closure at the three sizes. The sizes of a row
// share one state and one output buffer, so runs of a row must not overlap. A static initialiser
// at the end starts the whole chain, after the tables it reads.
#define QBENCH_CHACHA 1
#endif
#if __has_include("include/korvane/des.h")
#include "include/korvane/des.h"
// The macro follows the header: in a tree without it, the rows that need this cipher are left out
// and the rest still builds.
#define QBENCH_DES 1
#endif
#if __has_include("include/korvane/blowfish.h")
#include "include/korvane/blowfish.h"
#define QBENCH_BF 1
#endif
#if __has_include("include/korvane/cast.h")
#include "include/korvane/cast.h"
#define QBENCH_CAST 1
#endif
#if __has_include("include/korvane/camellia.h")
#include "include/korvane/camellia.h"
#define QBENCH_CAMELLIA 1
#endif
#if __has_include("include/korvane/idea.h")
#include "include/korvane/idea.h"
#define QBENCH_IDEA 1
#endif
#if __has_include("include/korvane/rc2.h")
#include "include/korvane/rc2.h"
#define QBENCH_RC2 1
#endif
#if __has_include("include/korvane/seed.h")
#include "include/korvane/seed.h"
#define QBENCH_SEED 1
#endif
#if __has_include("include/internal/sm4.h")
#include "include/internal/sm4.h"
#define QBENCH_SM4 1
#endif
#if __has_include("include/internal/aria.h")
#include "include/internal/aria.h"
#define QBENCH_ARIA 1
#endif

namespace {

// Whole multiples of 16 bytes, as the ECB and CBC bodies need. The 16-byte message is a single AES
// block, so there the per-message set-up weighs most.
const std::vector<size_t> kCipherSizes = {16, 1024, 16 * 1024};
// Has to be at least the largest entry of kCipherSizes: the bodies write len bytes to the output
// buffer without checking.
constexpr size_t kLargest = 16 * 1024;

// Each cipher reads the prefix it needs: 8 bytes for DES, 16 for AES-128, 24 for 3DES, 32 for
// AES-256.
const uint8_t kKey[32] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a,
                          0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15,
                          0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f};
// The tweak key of XTS. It differs from kKey within the first 16 bytes too, so both AES key sizes
// get two different halves.
const uint8_t kKey2[32] = {0xf0, 0xe1, 0xd2, 0xc3, 0xb4, 0xa5, 0x96, 0x87, 0x78, 0x69, 0x5a,
                           0x4b, 0x3c, 0x2d, 0x1e, 0x0f, 0xf1, 0xe2, 0xd3, 0xc4, 0xb5, 0xa6,
                           0x97, 0x88, 0x79, 0x6a, 0x5b, 0x4c, 0x3d, 0x2e, 0x1f, 0x00};
// Full length for the 128-bit chaining modes, the first 12 bytes as an AEAD nonce, the first 8 for
// ciphers with 64-bit blocks. Modes that advance their IV work on a local copy, so every message
// starts from the same value.
const uint8_t kIv[16] = {0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7,
                         0xa8, 0xa9, 0xaa, 0xab, 0xac, 0xad, 0xae, 0xaf};

// Key schedules are made once; the measured loop does one message: IV or
// nonce set-up, the whole buffer, the tag. The output buffer (and tag
// room) is shared by one benchmark's runs.
template <class State>
struct Keyed {
  State s{};
  // The spare 16 bytes take a tag written behind the longest text: 16384 + 16 = 16400.
  uint8_t out[kLargest + 16];
};

template <class State, class Setup, class Body>
qbench::Run keyed(Setup setup, Body body) {
  // Shared ownership, because qbench::add copies the closure once per size; the copies keep this
  // one state alive and reuse its key schedule.
  auto k = std::make_shared<Keyed<State>>();
  // Runs at registration, outside the timing loop.
  setup(k->s);
  // Reorders the arguments for the bodies, text pointers first and then the length. The harness's
  // 64-byte output serves as the tag buffer, while the text goes to k->out.
  return [k, body](const uint8_t *in, size_t len, uint8_t *tag) { body(k->s, in, k->out, len, tag); };
}

void add(const std::string &alg, const std::string &who, qbench::Run run) {
  // The explicit sizes replace the default list of qbench::add, which starts at 64 bytes.
  qbench::add(alg, who, std::move(run), kCipherSizes);
}

// ---- AES, ours ----

void aes_block(const unsigned char in[16], unsigned char out[16], const void *key) {
  // Gives AES_encrypt the untyped key pointer that the generic modes pass; the key behind it must
  // be an AES_KEY set for encryption.
  AES_encrypt(in, out, static_cast<const AES_KEY *>(key));
}
void aes_block_dec(const unsigned char in[16], unsigned char out[16], const void *key) {
  // Needs a decryption schedule behind the pointer. OCB is the mode here that is given this
  // function.
  AES_decrypt(in, out, static_cast<const AES_KEY *>(key));
}

// One state type serves all the AES rows: enc is used by each mode, dec by OCB alone and tweak by
// XTS alone.
struct AesPair {
  AES_KEY enc, dec, tweak;
};

void register_aes_ours(int bits) {
  const std::string n = "AES-" + std::to_string(bits);
  // Each add() below passes this to its own keyed() call, so every row has separately built
  // schedules and no state is shared between modes.
  auto set = [bits](AesPair &s) {
    AES_set_encrypt_key(kKey, bits, &s.enc);
    AES_set_decrypt_key(kKey, bits, &s.dec);
    AES_set_encrypt_key(kKey2, bits, &s.tweak);
  };
  add(n + "-ECB", "ours", keyed<AesPair>(set, [](AesPair &s, const uint8_t *in, uint8_t *out, size_t len, uint8_t *) {
        // One call per block, with no chaining; this is the base against which the other modes'
        // times are read. A 1024-byte message takes 64 calls.
        for (size_t i = 0; i < len; i += 16) AES_ecb_encrypt(in + i, out + i, &s.enc, AES_ENCRYPT);
      }));
  add(n + "-CBC", "ours", keyed<AesPair>(set, [](AesPair &s, const uint8_t *in, uint8_t *out, size_t len, uint8_t *) {
        uint8_t iv[16];
        // The CBC call leaves the last ciphertext block in iv for a following call, so the
        // constant is copied afresh for each message.
        std::memcpy(iv, kIv, 16);
        AES_cbc_encrypt(in, out, len, &s.enc, iv, AES_ENCRYPT);
      }));
  add(n + "-CTR", "ours", keyed<AesPair>(set, [](AesPair &s, const uint8_t *in, uint8_t *out, size_t len, uint8_t *) {
        uint8_t iv[16], ecount[16];
        // With num at 0 there is no keystream left over, so a fresh block is made before ecount is
        // read and it needs no initial value.
        unsigned int num = 0;
        std::memcpy(iv, kIv, 16);
        CRYPTO_ctr128_encrypt(in, out, len, &s.enc, iv, ecount, &num, aes_block);
      }));
  add(n + "-CFB", "ours", keyed<AesPair>(set, [](AesPair &s, const uint8_t *in, uint8_t *out, size_t len, uint8_t *) {
        uint8_t iv[16];
        int num = 0;
        std::memcpy(iv, kIv, 16);
        // The 1 selects encryption. CFB needs the direction because the ciphertext is fed back,
        // and that is the output here but the input when decrypting.
        CRYPTO_cfb128_encrypt(in, out, len, &s.enc, iv, &num, 1, aes_block);
      }));
  add(n + "-OFB", "ours", keyed<AesPair>(set, [](AesPair &s, const uint8_t *in, uint8_t *out, size_t len, uint8_t *) {
        uint8_t iv[16];
        int num = 0;
        std::memcpy(iv, kIv, 16);
        // No direction argument: OFB's keystream does not depend on the text, so both directions
        // are the same operation.
        CRYPTO_ofb128_encrypt(in, out, len, &s.enc, iv, &num, aes_block);
      }));
  add(n + "-GCM", "ours", keyed<AesPair>(set, [](AesPair &s, const uint8_t *in, uint8_t *out, size_t len, uint8_t *tag) {
        GCM128_CONTEXT g;
        // The context is set up from the ready key schedule inside the timed body, so this step
        // counts in each message's time.
        CRYPTO_gcm128_init(&g, &s.enc, aes_block);
        // A 12-byte nonce is GCM's direct case: it becomes the start of the counter block without
        // being hashed.
        CRYPTO_gcm128_setiv(&g, kIv, 12);
        CRYPTO_gcm128_encrypt(&g, in, out, len);
        CRYPTO_gcm128_tag(&g, tag, 16);
      }));
  add(n + "-CCM", "ours", keyed<AesPair>(set, [](AesPair &s, const uint8_t *in, uint8_t *out, size_t len, uint8_t *tag) {
        CCM128_CONTEXT c;
        // A 16-byte tag and a 3-byte length field, which leaves 15 - 3 = 12 bytes for the nonce.
        // Three bytes count up to 16777215, well above the largest message of 16384.
        CRYPTO_ccm128_init(&c, 16, 3, &s.enc, aes_block);
        // CCM authenticates the message length in its first block, so len is stated before any
        // text and must equal what the encrypt call then gets.
        CRYPTO_ccm128_setiv(&c, kIv, 12, len);
        CRYPTO_ccm128_encrypt(&c, in, out, len);
        CRYPTO_ccm128_tag(&c, tag, 16);
      }));
  add(n + "-OCB", "ours", keyed<AesPair>(set, [](AesPair &s, const uint8_t *in, uint8_t *out, size_t len, uint8_t *tag) {
        OCB128_CONTEXT o;
        // OCB takes both schedules and both block functions at set-up, though this body only
        // encrypts.
        CRYPTO_ocb128_init(&o, &s.enc, &s.dec, aes_block, aes_block_dec, nullptr);
        // The tag length is given with the nonce because OCB encodes it in the block from which
        // the starting offset is derived.
        CRYPTO_ocb128_setiv(&o, kIv, 12, 16);
        CRYPTO_ocb128_encrypt(&o, in, out, len);
        CRYPTO_ocb128_tag(&o, tag, 16);
        // Pairs with the init in the same call, so nothing the context holds can pile up over the
        // iterations.
        CRYPTO_ocb128_cleanup(&o);
      }));
  add(n + "-XTS", "ours", keyed<AesPair>(set, [](AesPair &s, const uint8_t *in, uint8_t *out, size_t len, uint8_t *) {
        // The first key encrypts the data and the second the tweak. Both function slots take the
        // forward cipher, since XTS encrypts the tweak in either direction and this row also
        // encrypts the data.
        XTS128_CONTEXT x = {&s.enc, &s.tweak, aes_block, aes_block};
        // The message is one data unit with kIv as its tweak. XTS needs at least one full block,
        // which the smallest size of 16 just meets.
        CRYPTO_xts128_encrypt(&x, kIv, in, out, len, 1);
      }));
}

// ---- The modes' own cost: the generic modes over a block function that
// only copies, so that what is measured is the mode loop ----

void copy_block(const unsigned char in[16], unsigned char out[16], const void *) { std::memmove(out, in, 16); }

// An empty state for keyed(); its address fills the modes' key argument, which copy_block ignores.
struct NoKey {};

// The rows call the mode functions in the same way as the AES rows do, so the difference between
// the two is the cipher's share. Six modes are covered, without ECB, GCM and OCB.
void register_mode_overhead() {
  const std::string who = "copy-block";
  add("Mode-CBC", who, keyed<NoKey>([](NoKey &) {}, [](NoKey &k, const uint8_t *in, uint8_t *out, size_t len, uint8_t *) {
        uint8_t iv[16];
        std::memcpy(iv, kIv, 16);
        // CBC cannot start a block before the previous one is finished, so even with a copying
        // block function the loop runs strictly in sequence.
        CRYPTO_cbc128_encrypt(in, out, len, &k, iv, copy_block);
      }));
  add("Mode-CFB", who, keyed<NoKey>([](NoKey &) {}, [](NoKey &k, const uint8_t *in, uint8_t *out, size_t len, uint8_t *) {
        uint8_t iv[16];
        int num = 0;
        std::memcpy(iv, kIv, 16);
        CRYPTO_cfb128_encrypt(in, out, len, &k, iv, &num, 1, copy_block);
      }));
  add("Mode-OFB", who, keyed<NoKey>([](NoKey &) {}, [](NoKey &k, const uint8_t *in, uint8_t *out, size_t len, uint8_t *) {
        uint8_t iv[16];
        int num = 0;
        std::memcpy(iv, kIv, 16);
        CRYPTO_ofb128_encrypt(in, out, len, &k, iv, &num, copy_block);
      }));
  add("Mode-CTR", who, keyed<NoKey>([](NoKey &) {}, [](NoKey &k, const uint8_t *in, uint8_t *out, size_t len, uint8_t *) {
        uint8_t iv[16], ecount[16];
        unsigned int num = 0;
        std::memcpy(iv, kIv, 16);
        // Same state as in the AES row: a copied counter block and num at 0, so each message
        // begins on a block boundary.
        CRYPTO_ctr128_encrypt(in, out, len, &k, iv, ecount, &num, copy_block);
      }));
  add("Mode-CCM", who, keyed<NoKey>([](NoKey &) {}, [](NoKey &k, const uint8_t *in, uint8_t *out, size_t len, uint8_t *tag) {
        CCM128_CONTEXT c;
        // CCM makes two block calls per text block, one for the MAC and one for the keystream. For
        // 1024 bytes that is 64 + 64, plus one for the first MAC block and one to mask the tag:
        // 130.
        CRYPTO_ccm128_init(&c, 16, 3, &k, copy_block);
        CRYPTO_ccm128_setiv(&c, kIv, 12, len);
        CRYPTO_ccm128_encrypt(&c, in, out, len);
        CRYPTO_ccm128_tag(&c, tag, 16);
      }));
  add("Mode-XTS", who, keyed<NoKey>([](NoKey &) {}, [](NoKey &k, const uint8_t *in, uint8_t *out, size_t len, uint8_t *) {
        // Both key slots may point to the same object because copy_block does not read it.
        XTS128_CONTEXT x = {&k, &k, copy_block, copy_block};
        CRYPTO_xts128_encrypt(&x, kIv, in, out, len, 1);
      }));
}

// ---- AES, Nettle ----

template <class Ctx, void (*SetKey)(Ctx *, const uint8_t *), void (*Encrypt)(const Ctx *, size_t, uint8_t *, const uint8_t *)>
void register_aes_nettle(const std::string &n) {
  // SetKey and Encrypt are template arguments, not captures, so one body serves both AES key sizes
  // and the lambdas can name the functions directly.
  auto set = [](Ctx &c) { SetKey(&c, kKey); };
  // Restores the context type behind Nettle's untyped cipher pointer. It captures nothing and so
  // converts to the plain function pointer that the mode functions take.
  auto cipher = [](const void *c, size_t len, uint8_t *dst, const uint8_t *src) {
    Encrypt(static_cast<const Ctx *>(c), len, dst, src);
  };
  add(n + "-ECB", "nettle", keyed<Ctx>(set, [](Ctx &c, const uint8_t *in, uint8_t *out, size_t len, uint8_t *) {
        // Nettle's block function takes the whole buffer at once. Its destination comes before its
        // source, the reverse of the toolkit's order.
        Encrypt(&c, len, out, in);
      }));
  add(n + "-CBC", "nettle", keyed<Ctx>(set, [cipher](Ctx &c, const uint8_t *in, uint8_t *out, size_t len, uint8_t *) {
        uint8_t iv[16];
        std::memcpy(iv, kIv, 16);
        // The 16 is the block size, and iv is updated in place as in the toolkit's call.
        cbc_encrypt(&c, cipher, 16, iv, len, out, in);
      }));
  add(n + "-CFB", "nettle", keyed<Ctx>(set, [cipher](Ctx &c, const uint8_t *in, uint8_t *out, size_t len, uint8_t *) {
        uint8_t iv[16];
        std::memcpy(iv, kIv, 16);
        // The plain encrypt function is enough, as CFB runs the cipher forward in both directions.
        cfb_encrypt(&c, cipher, 16, iv, len, out, in);
      }));
  add(n + "-CTR", "nettle", keyed<Ctx>(set, [cipher](Ctx &c, const uint8_t *in, uint8_t *out, size_t len, uint8_t *) {
        uint8_t ctr[16];
        // The counter is advanced in place, hence the copy: otherwise each message would carry on
        // where the last one stopped.
        std::memcpy(ctr, kIv, 16);
        ctr_crypt(&c, cipher, 16, ctr, len, out, in);
      }));
}

void register_aes_nettle_aead() {
  // These contexts bundle the cipher key with the mode's state, so the template's generic
  // functions are not used. The row names must match the toolkit's exactly to stand beside them.
  add("AES-128-GCM", "nettle",
      keyed<gcm_aes128_ctx>([](gcm_aes128_ctx &c) { gcm_aes128_set_key(&c, kKey); },
                            [](gcm_aes128_ctx &c, const uint8_t *in, uint8_t *out, size_t len, uint8_t *tag) {
                              // Setting the nonce also restarts the hash and the counter, which
                              // makes each call a new message on the kept key. The digest has to
                              // come last, after all the text.
                              gcm_aes128_set_iv(&c, 12, kIv);
                              gcm_aes128_encrypt(&c, len, out, in);
                              gcm_aes128_digest(&c, 16, tag);
                            }));
  add("AES-256-GCM", "nettle",
      keyed<gcm_aes256_ctx>([](gcm_aes256_ctx &c) { gcm_aes256_set_key(&c, kKey); },
                            [](gcm_aes256_ctx &c, const uint8_t *in, uint8_t *out, size_t len, uint8_t *tag) {
                              // The same 12-byte nonce as in the 128-bit row, so the two differ in
                              // key size alone.
                              gcm_aes256_set_iv(&c, 12, kIv);
                              gcm_aes256_encrypt(&c, len, out, in);
                              gcm_aes256_digest(&c, 16, tag);
                            }));
  // The message form writes the tag after the text.
  add("AES-128-CCM", "nettle",
      keyed<ccm_aes128_ctx>([](ccm_aes128_ctx &c) { ccm_aes128_set_key(&c, kKey); },
                        [](ccm_aes128_ctx &c, const uint8_t *in, uint8_t *out, size_t len, uint8_t *) {
                          // The length passed is that of the output, text and tag together: 1024
                          // bytes of input give 1040. At the largest size this fills the output
                          // buffer exactly, and the harness's tag buffer stays unused. The 0 and
                          // nullptr stand for no associated data.
                          ccm_aes128_encrypt_message(&c, 12, kIv, 0, nullptr, 16, len + 16, out, in);
                        }));
  add("AES-256-CCM", "nettle",
      keyed<ccm_aes256_ctx>([](ccm_aes256_ctx &c) { ccm_aes256_set_key(&c, kKey); },
                        [](ccm_aes256_ctx &c, const uint8_t *in, uint8_t *out, size_t len, uint8_t *) {
                          ccm_aes256_encrypt_message(&c, 12, kIv, 0, nullptr, 16, len + 16, out, in);
                        }));
  add("AES-128-XTS", "nettle", keyed<xts_aes128_key>(
                                   [](xts_aes128_key &c) {
                                     // Nettle takes the two XTS keys joined, data key first. The
                                     // halves are the same 16-byte prefixes that the toolkit's row
                                     // sets as enc and tweak.
                                     uint8_t k[32];
                                     std::memcpy(k, kKey, 16);
                                     std::memcpy(k + 16, kKey2, 16);
                                     xts_aes128_set_encrypt_key(&c, k);
                                   },
                                   [](xts_aes128_key &c, const uint8_t *in, uint8_t *out, size_t len, uint8_t *) {
                                     xts_aes128_encrypt_message(&c, kIv, len, out, in);
                                   }));
  add("AES-256-XTS", "nettle", keyed<xts_aes256_key>(
                                   [](xts_aes256_key &c) {
                                     // Here the halves are 32 bytes each, the whole of kKey and of
                                     // kKey2, which gives 64 bytes for AES-256.
                                     uint8_t k[64];
                                     std::memcpy(k, kKey, 32);
                                     std::memcpy(k + 32, kKey2, 32);
                                     xts_aes256_set_encrypt_key(&c, k);
                                   },
                                   [](xts_aes256_key &c, const uint8_t *in, uint8_t *out, size_t len, uint8_t *) {
                                     xts_aes256_encrypt_message(&c, kIv, len, out, in);
                                   }));
}

// ---- CBC of the other block ciphers: ours through their own CBC calls,
// Nettle's through its generic CBC over the block function ----

template <class Ctx>
qbench::Run nettle_cbc(void (*set)(Ctx &), nettle_cipher_func *encrypt, size_t block) {
  // The set-up is a plain function pointer, so a lambda passed for it may not capture; callers
  // name Ctx explicitly to let the conversion happen.
  return keyed<Ctx>(set, [encrypt, block](Ctx &c, const uint8_t *in, uint8_t *out, size_t len, uint8_t *) {
    // Sized for the largest block. With a block of 8 the mode uses the first 8 bytes.
    uint8_t iv[16];
    std::memcpy(iv, kIv, 16);
    cbc_encrypt(&c, encrypt, block, iv, len, out, in);
  });
}

// The 64-bit-block ciphers' CBC calls take the IV as a plain byte pointer.
template <class Key, class Cbc>
qbench::Run ours_cbc(void (*set)(Key &), Cbc cbc) {
  // The cbc argument is a small adapter per cipher that hides differences in length type, IV type
  // and direction flag, so the IV copy is written once here.
  return keyed<Key>(set, [cbc](Key &k, const uint8_t *in, uint8_t *out, size_t len, uint8_t *) {
    uint8_t iv[16];
    std::memcpy(iv, kIv, 16);
    cbc(in, out, len, k, iv);
  });
}

// Ciphers with no CBC of their own run through the generic 128-bit CBC.
template <class Key>
qbench::Run generic_cbc(void (*set)(Key &), block128_f block) {
  return keyed<Key>(set, [block](Key &k, const uint8_t *in, uint8_t *out, size_t len, uint8_t *) {
    uint8_t iv[16];
    std::memcpy(iv, kIv, 16);
    // The block function is called through a pointer for each 16 bytes, with the address of the
    // key schedule as its untyped key.
    CRYPTO_cbc128_encrypt(in, out, len, &k, iv, block);
  });
}

void register_block_ciphers() {
#ifdef QBENCH_DES
  // The three schedules in the order in which the EDE chain applies them: encrypt, decrypt,
  // encrypt.
  struct Des3 {
    DES_key_schedule k1, k2, k3;
  };
  // The bytes of kKey do not have DES's odd parity, 0x00 having no bit set, so the schedule is
  // made with the call that does not check the key.
  add("DES-CBC", "ours", ours_cbc<DES_key_schedule>(
                             [](DES_key_schedule &k) { DES_set_key_unchecked(reinterpret_cast<const_DES_cblock *>(kKey), &k); },
                             [](const uint8_t *in, uint8_t *out, size_t len, DES_key_schedule &k, uint8_t *iv) {
                               // The ncbc form writes the last ciphertext block back to the IV, so
                               // it must be given the writable copy. The length cast cannot
                               // overflow at sizes up to 16384.
                               DES_ncbc_encrypt(in, out, static_cast<int32_t>(len), &k,
                                                reinterpret_cast<DES_cblock *>(iv), DES_ENCRYPT);
                             }));
  // DES works on 8-byte blocks, hence the last argument; 1024 bytes are 128 chained steps, twice
  // as many as for a 16-byte block.
  add("DES-CBC", "nettle", nettle_cbc<des_ctx>([](des_ctx &c) { des_set_key(&c, kKey); },
                                               reinterpret_cast<nettle_cipher_func *>(des_encrypt), 8));
  add("3DES-CBC", "ours",
      ours_cbc<Des3>(
          [](Des3 &k) {
            // Splits the first 24 bytes of kKey into three different DES keys, the same bytes
            // des3_set_key takes in one piece for the Nettle row.
            DES_set_key_unchecked(reinterpret_cast<const_DES_cblock *>(kKey), &k.k1);
            DES_set_key_unchecked(reinterpret_cast<const_DES_cblock *>(kKey + 8), &k.k2);
            DES_set_key_unchecked(reinterpret_cast<const_DES_cblock *>(kKey + 16), &k.k3);
          },
          [](const uint8_t *in, uint8_t *out, size_t len, Des3 &k, uint8_t *iv) {
            DES_ede3_cbc_encrypt(in, out, static_cast<int32_t>(len), &k.k1, &k.k2, &k.k3,
                                 reinterpret_cast<DES_cblock *>(iv), DES_ENCRYPT);
          }));
  add("3DES-CBC", "nettle", nettle_cbc<des3_ctx>([](des3_ctx &c) { des3_set_key(&c, kKey); },
                                                 reinterpret_cast<nettle_cipher_func *>(des3_encrypt), 8));
#endif
#ifdef QBENCH_BF
  // Blowfish accepts keys of varying length, so 16 bytes is stated here and has to stay equal to
  // the Nettle row's.
  add("BF-CBC", "ours", ours_cbc<BF_KEY>([](BF_KEY &k) { BF_set_key(&k, 16, kKey); },
                                         [](const uint8_t *in, uint8_t *out, size_t len, BF_KEY &k, uint8_t *iv) {
                                           BF_cbc_encrypt(in, out, static_cast<int32_t>(len), &k, iv, BF_ENCRYPT);
                                         }));
  add("BF-CBC", "nettle", nettle_cbc<blowfish_ctx>([](blowfish_ctx &c) { blowfish_set_key(&c, 16, kKey); },
                                                   reinterpret_cast<nettle_cipher_func *>(blowfish_encrypt), 8));
#endif
#ifdef QBENCH_CAST
  // The key length matters for speed: with 16 bytes CAST-128 runs its full 16 rounds, while keys
  // of 10 bytes or less use 12.
  add("CAST5-CBC", "ours", ours_cbc<CAST_KEY>([](CAST_KEY &k) { CAST_set_key(&k, 16, kKey); },
                                              [](const uint8_t *in, uint8_t *out, size_t len, CAST_KEY &k, uint8_t *iv) {
                                                CAST_cbc_encrypt(in, out, static_cast<int32_t>(len), &k, iv, CAST_ENCRYPT);
                                              }));
  add("CAST5-CBC", "nettle", nettle_cbc<cast128_ctx>([](cast128_ctx &c) { cast5_set_key(&c, 16, kKey); },
                                                     reinterpret_cast<nettle_cipher_func *>(cast128_encrypt), 8));
#endif
#ifdef QBENCH_CAMELLIA
  // The key size is in bits here, 128, where the Blowfish and CAST calls take 16 bytes.
  add("CAMELLIA-128-CBC", "ours",
      ours_cbc<CAMELLIA_KEY>([](CAMELLIA_KEY &k) { Camellia_set_key(kKey, 128, &k); },
                             [](const uint8_t *in, uint8_t *out, size_t len, CAMELLIA_KEY &k, uint8_t *iv) {
                               Camellia_cbc_encrypt(in, out, len, &k, iv, CAMELLIA_ENCRYPT);
                             }));
  // Nettle uses one crypt function for both directions; the encryption key set-up is what makes
  // this row encrypt.
  add("CAMELLIA-128-CBC", "nettle",
      nettle_cbc<camellia128_ctx>([](camellia128_ctx &c) { camellia128_set_encrypt_key(&c, kKey); },
                                  reinterpret_cast<nettle_cipher_func *>(camellia128_crypt), 16));
#endif
#ifdef QBENCH_IDEA
  // Nettle has no IDEA, SEED or ARIA.
  add("IDEA-CBC", "ours",
      ours_cbc<IDEA_KEY_SCHEDULE>([](IDEA_KEY_SCHEDULE &k) { IDEA_set_encrypt_key(kKey, &k); },
                                  [](const uint8_t *in, uint8_t *out, size_t len, IDEA_KEY_SCHEDULE &k, uint8_t *iv) {
                                    IDEA_cbc_encrypt(in, out, static_cast<int32_t>(len), &k, iv, IDEA_ENCRYPT);
                                  }));
#endif
#ifdef QBENCH_RC2
  // RC2 has two key sizes, the 16 bytes supplied and the 128 effective bits the key is reduced to.
  // Both rows pass the same pair.
  add("RC2-CBC", "ours", ours_cbc<RC2_KEY>([](RC2_KEY &k) { RC2_set_key(&k, 16, kKey, 128); },
                                           [](const uint8_t *in, uint8_t *out, size_t len, RC2_KEY &k, uint8_t *iv) {
                                             RC2_cbc_encrypt(in, out, static_cast<int32_t>(len), &k, iv, RC2_ENCRYPT);
                                           }));
  add("RC2-CBC", "nettle", nettle_cbc<arctwo_ctx>([](arctwo_ctx &c) { arctwo_set_key_ekb(&c, 16, kKey, 128); },
                                                  reinterpret_cast<nettle_cipher_func *>(arctwo_encrypt), 8));
#endif
#ifdef QBENCH_SEED
  add("SEED-CBC", "ours",
      ours_cbc<SEED_KEY_SCHEDULE>([](SEED_KEY_SCHEDULE &k) { SEED_set_key(kKey, &k); },
                                  [](const uint8_t *in, uint8_t *out, size_t len, SEED_KEY_SCHEDULE &k, uint8_t *iv) {
                                    // The final 1 selects encryption.
                                    SEED_cbc_encrypt(in, out, len, &k, iv, 1);
                                  }));
#endif
#ifdef QBENCH_SM4
  // Nettle 3.8 has no SM4.
  add("SM4-CBC", "ours", generic_cbc<SM4_KEY>([](SM4_KEY &k) { krvn_sm4_set_key(kKey, &k); },
                                              [](const unsigned char in[16], unsigned char out[16], const void *k) {
                                                // Puts the typed SM4 call into the block-function
                                                // shape of the generic CBC; the pointer is the
                                                // SM4_KEY that generic_cbc passes.
                                                krvn_sm4_encrypt(in, out, static_cast<const SM4_KEY *>(k));
                                              }));
#endif
#ifdef QBENCH_ARIA
  // The schedule is for encryption, the one direction that CBC encryption asks of the cipher.
  add("ARIA-128-CBC", "ours", generic_cbc<ARIA_KEY>([](ARIA_KEY &k) { krvn_aria_set_encrypt_key(kKey, 128, &k); },
                                                    [](const unsigned char in[16], unsigned char out[16], const void *k) {
                                                      krvn_aria_encrypt(in, out, static_cast<const ARIA_KEY *>(k));
                                                    }));
#endif
}

void register_chacha() {
#ifdef QBENCH_CHACHA
  // ChaCha's key as the eight 32-bit words that the toolkit's routine takes.
  struct ChaKey {
    uint32_t key[8];
  };
  add("ChaCha20", "ours", keyed<ChaKey>(
                              [](ChaKey &k) {
                                // Loads the words little-endian whatever the host's byte order:
                                // the key bytes 00 01 02 03 become 0x03020100.
                                for (int i = 0; i < 8; ++i)
                                  k.key[i] = static_cast<uint32_t>(kKey[4 * i]) | static_cast<uint32_t>(kKey[4 * i + 1]) << 8 |
                                             static_cast<uint32_t>(kKey[4 * i + 2]) << 16 |
                                             static_cast<uint32_t>(kKey[4 * i + 3]) << 24;
                              },
                              [](ChaKey &k, const uint8_t *in, uint8_t *out, size_t len, uint8_t *) {
                                // The first word is the block counter and the other three are the
                                // 96-bit nonce. The array is made anew in each call, so every
                                // message starts at the same block.
                                const uint32_t counter[4] = {1, 0x03020100u, 0x07060504u, 0x0b0a0908u};
                                ChaCha20_ctr32(out, in, static_cast<uint32_t>(len), k.key, counter);
                              }));
#endif
  // Outside the header guard: this row needs Nettle alone and is registered even when the
  // toolkit's ChaCha is absent.
  add("ChaCha20", "nettle", keyed<chacha_ctx>([](chacha_ctx &c) { chacha_set_key(&c, kKey); },
                                              [](chacha_ctx &c, const uint8_t *in, uint8_t *out, size_t len, uint8_t *) {
                                                // Reads the first 12 bytes of kIv and also resets
                                                // the block counter, so the context can be used
                                                // again for the next message.
                                                chacha_set_nonce96(&c, kIv);
                                                chacha_crypt32(&c, len, out, in);
                                              }));
}

// The order of calls is the order in which rows are registered. Both libraries' rows meet through
// equal name strings, not through this sequence.
void register_ciphers() {
  register_mode_overhead();
  register_aes_ours(128);
  register_aes_ours(256);
  // The context type and its two functions must belong to the same key size; the string is the
  // prefix for the row names.
  register_aes_nettle<aes128_ctx, aes128_set_encrypt_key, aes128_encrypt>("AES-128");
  register_aes_nettle<aes256_ctx, aes256_set_encrypt_key, aes256_encrypt>("AES-256");
  register_aes_nettle_aead();
  register_chacha();
  register_block_ciphers();
}

// Runs before main as a side effect of initialising this constant. It has to stay below
// kCipherSizes, which needs construction at run time and is read by each add().
[[maybe_unused]] const int registered = (register_ciphers(), 0);

}  // namespace
