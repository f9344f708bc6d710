// The envelope's cost over the raw digest cores: SHA-1, SHA-256, SHA-512,
// SHA3-256 and MD5 through EVP_Digest (a context made and freed per call,
// the method found in the fetch cache) and through one reused context,
// beside the core called directly, at 64 B, 1 KiB and 16 KiB.
#include <memory>

#include "bench/bench_support.h"
#include "include/internal/sha3.h"
#include "include/korvane/evp.h"
#include "include/korvane/md5.h"
#include "include/korvane/sha.h"

namespace {

using qbench::add;
using qbench::digest;

template <class Ctx, int (*Init)(Ctx *), int (*Update)(Ctx *, const void *, size_t),
          int (*Final)(unsigned char *, Ctx *)>
qbench::Run core() {
  return digest<Ctx>([](Ctx *c) { Init(c); }, [](Ctx *c, const uint8_t *in, size_t len) { Update(c, in, len); },
                     [](Ctx *c, uint8_t *out) { Final(out, c); });
}

qbench::Run sha3_256_core() {
  return [](const uint8_t *in, size_t len, uint8_t *out) {
    KECCAK1600_CTX c;
    krvn_sha3_init(&c, 0x06, 256);
    krvn_sha3_update(&c, in, len);
    krvn_sha3_final(&c, out, 32);
  };
}

qbench::Run one_shot(const EVP_MD *md) {
  return [md](const uint8_t *in, size_t len, uint8_t *out) { EVP_Digest(in, len, out, nullptr, md, nullptr); };
}

// One context for the whole run, initialised again for every message with
// the fetched object it already holds (both made on the first call, not
// while the program's statics are set up).
qbench::Run reused(const EVP_MD *record) {
  struct Held {
    EVP_MD *md = nullptr;
    EVP_MD_CTX *ctx = nullptr;
  };
  auto held = std::make_shared<Held>();
  return [record, held](const uint8_t *in, size_t len, uint8_t *out) {
    if (held->ctx == nullptr) {
      held->md = EVP_MD_fetch(nullptr, EVP_MD_get0_name(record), nullptr);
      held->ctx = EVP_MD_CTX_new();
    }
    EVP_DigestInit_ex2(held->ctx, held->md, nullptr);
    EVP_DigestUpdate(held->ctx, in, len);
    EVP_DigestFinal_ex(held->ctx, out, nullptr);
  };
}

void register_all() {
  struct Row {
    const char *name;
    const EVP_MD *(*record)(void);
    qbench::Run raw;
  };
  const Row rows[] = {
      {"SHA1", EVP_sha1, core<SHA_CTX, SHA1_Init, SHA1_Update, SHA1_Final>()},
      {"SHA256", EVP_sha256, core<SHA256_CTX, SHA256_Init, SHA256_Update, SHA256_Final>()},
      {"SHA512", EVP_sha512, core<SHA512_CTX, SHA512_Init, SHA512_Update, SHA512_Final>()},
      {"SHA3-256", EVP_sha3_256, sha3_256_core()},
      {"MD5", EVP_md5, core<MD5_CTX, MD5_Init, MD5_Update, MD5_Final>()},
  };
  for (const Row &r : rows) {
    add(r.name, "core", r.raw);
    add(r.name, "EVP_Digest", one_shot(r.record()));
    add(r.name, "reused context", reused(r.record()));
  }
}

[[maybe_unused]] const int registered = (register_all(), 0);

}  // namespace
