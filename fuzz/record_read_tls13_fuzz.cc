// Fuzz target of the TLS 1.3 record reader under protection: the input
// describes records, which a writing layer with the same keys seals (or
// which go on the wire as they are), and a reading layer opens them: the
// inner content type and its zero padding, the record-type and length
// rules, early data with its limit and the skipping of what it cannot
// open, plain alerts and the change-cipher-spec of the first handshake.
// The first byte chooses the AEAD, the role, early or application keys,
// whether early data that fails to open is skipped, release-buffers mode,
// plain alerts and the first handshake; the second the chunk size and how
// records are released (as in the record_read target). Then come parts
// (see qfuzz::Reader), each a record: its first byte says whether it is
// sealed (bit 0 clear) and whether a bit of its tag is flipped (bit 1);
// a sealed record's second byte is its outer type and the rest its inner
// plaintext (content, type, padding); any other record's bytes go on the
// wire whole.
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/record_support.h"
#include "include/korvane/bio.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/internal/dispatch_fn.h"
#include "include/korvane/ssl.h"
#include "ssl/record/methods/recmethod_local.h"

namespace {

constexpr size_t kTag = 16;
constexpr size_t kHeader = 5;

struct Aead {
  const char *name;
  size_t keylen;
};
constexpr Aead kAeads[] = {{"AES-128-GCM", 16}, {"AES-256-GCM", 32}, {"ChaCha20-Poly1305", 32}, {"AES-128-CCM", 16}};

// Fetched once: a fetch costs more than the records of a small input.
const EVP_CIPHER *cipher(size_t i) {
  static EVP_CIPHER *const fetched[] = {
      EVP_CIPHER_fetch(nullptr, kAeads[0].name, nullptr), EVP_CIPHER_fetch(nullptr, kAeads[1].name, nullptr),
      EVP_CIPHER_fetch(nullptr, kAeads[2].name, nullptr), EVP_CIPHER_fetch(nullptr, kAeads[3].name, nullptr)};
  return fetched[i];
}

unsigned char key_bytes[32] = {0x4b, 0x65, 0x79};
unsigned char iv_bytes[12] = {0x49, 0x56};

int skip_early_data(void *arg) { return *static_cast<const bool *>(arg) ? 1 : 0; }
void msg_callback(int, int, int, const void *, size_t, void *) {}

const KRVN_DISPATCH kFns[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_RLAYER_SKIP_EARLY_DATA, skip_early_data),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_RLAYER_MSG_CALLBACK, msg_callback),
    KRVN_DISPATCH_END,
};

TLS_RECORD_LAYER *new_layer(const EVP_CIPHER *ciph, size_t keylen, int role, int direction, int level,
                            BIO *transport, BIO *next, uint8_t choice, bool *skip) {
  uint64_t options = KRVN_RL_OPTION_NO_COMPRESSION;
  uint32_t mode = (choice & 0x20) != 0 ? KRVN_RL_MODE_RELEASE_BUFFERS : 0;
  uint32_t max_early = 1024;
  KRVN_PARAM opts[] = {KRVN_PARAM_construct_uint64("options", &options), KRVN_PARAM_construct_uint32("mode", &mode),
                       KRVN_PARAM_construct_end()};
  KRVN_PARAM settings[] = {KRVN_PARAM_construct_uint32("max_early_data", &max_early), KRVN_PARAM_construct_end()};
  KRVN_RECORD_LAYER *l = nullptr;
  krvn_tls_record_method.new_record_layer(nullptr, nullptr, TLS1_3_VERSION, role, direction, level, 0, nullptr, 0,
                                          key_bytes, keylen, iv_bytes, sizeof iv_bytes, nullptr, 0, ciph, kTag, 0,
                                          nullptr, nullptr, nullptr, nullptr, transport, next, nullptr, nullptr,
                                          settings, opts, kFns, skip, nullptr, &l);
  return l;
}

// A record sealed by the writing layer's cipher, as the harness of the
// record tests makes one.
void seal(TLS_RECORD_LAYER *w, uint8_t outer, const uint8_t *inner, size_t n, bool flip, std::vector<uint8_t> *wire) {
  if (n + kTag > 0xffff) return;
  std::vector<uint8_t> buf(inner, inner + n);
  buf.resize(n + kTag);
  TLS_RL_RECORD rec{};
  rec.type = outer;
  rec.rec_version = TLS1_2_VERSION;
  rec.length = n;
  rec.data = rec.input = buf.data();
  if (w->funcs->cipher(w, &rec, 1, 1, nullptr, 0) != 1) return;
  buf.resize(rec.length);
  if (flip && !buf.empty()) buf.back() ^= 1;
  const uint8_t header[kHeader] = {outer, TLS1_2_VERSION >> 8, TLS1_2_VERSION & 0xff,
                                   static_cast<uint8_t>(buf.size() >> 8), static_cast<uint8_t>(buf.size())};
  wire->insert(wire->end(), header, header + kHeader);
  wire->insert(wire->end(), buf.begin(), buf.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  const uint8_t choice = data[0];
  const size_t chunk = (data[1] & 0x3F) + 1;
  const bool split_release = (data[1] & 0x40) != 0;
  const Aead &aead = kAeads[choice & 3];
  const int role = (choice & 4) != 0 ? KRVN_RECORD_ROLE_SERVER : KRVN_RECORD_ROLE_CLIENT;
  const int level = (choice & 8) != 0 ? KRVN_RECORD_PROTECTION_LEVEL_EARLY : KRVN_RECORD_PROTECTION_LEVEL_APPLICATION;
  bool skip = (choice & 0x10) != 0;

  const EVP_CIPHER *ciph = cipher(choice & 3);
  BIO *in = BIO_new(BIO_s_mem());
  BIO *next = BIO_new(BIO_s_mem());
  BIO *out = BIO_new(BIO_s_mem());
  TLS_RECORD_LAYER *w = nullptr, *r = nullptr;
  if (ciph != nullptr && in != nullptr && next != nullptr && out != nullptr) {
    w = new_layer(ciph, aead.keylen, role, KRVN_RECORD_DIRECTION_WRITE, level, out, nullptr, choice, &skip);
    r = new_layer(ciph, aead.keylen, role, KRVN_RECORD_DIRECTION_READ, level, in, next, choice, &skip);
  }
  if (w != nullptr && r != nullptr) {
    std::vector<uint8_t> wire;
    qfuzz::Reader parts{data + 2, size - 2};
    const uint8_t *part = nullptr;
    size_t len = 0;
    for (int n = 0; n < 32 && parts.next(&part, &len); n++) {
      if (len == 0) continue;
      if ((part[0] & 1) != 0)
        wire.insert(wire.end(), part + 1, part + len);
      else if (len >= 2)
        seal(w, part[1], part + 2, len - 2, (part[0] & 2) != 0, &wire);
    }
    const KRVN_RECORD_METHOD &m = krvn_tls_record_method;
    if ((choice & 0x40) != 0) m.set_plain_alerts(r, 1);
    if ((choice & 0x80) != 0) m.set_first_handshake(r, 1);
    qfuzz::read_records(r, in, wire.data(), wire.size(), chunk, split_release);
  }
  if (w != nullptr) krvn_tls_record_method.free(w);
  if (r != nullptr) krvn_tls_record_method.free(r);
  BIO_free(in);
  BIO_free(next);
  BIO_free(out);
  ERR_clear_error();
  return 0;
}
