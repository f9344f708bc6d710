// Fuzz target of the DTLS record reader: the input after its first byte is
// a run of datagrams (each a 16-bit big-endian length and its bytes), read
// by a layer at level none or by a DTLS 1.2 AES-128-GCM layer of epoch 1
// with a fixed key (the key of tests/vectors/ssl/record/dtls12_records.txt,
// so those records make seeds). When the input is used up the layer is
// freed into the next epoch's layer, which reads what was handed on. The
// first byte chooses the layer, whether the handshake is over, a small
// fragment limit (at level none), wiping and the release-buffers mode.
// Every read must end in success, retry, or a fatal result with an alert;
// a protected layer must never fail fatally on bytes that fail protection.
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/ssl.h"
#include "ssl/record/methods/recmethod_local.h"

namespace {

const KRVN_RECORD_METHOD &m = krvn_dtls_record_method;

struct Choice {
  bool protect;
  bool handshake_over;
  bool small_fragments;
  uint64_t options;
  uint32_t mode;
};

TLS_RECORD_LAYER *new_layer(const Choice &c, const EVP_CIPHER *gcm, uint16_t epoch, BIO *prev, BIO *in, BIO *next) {
  unsigned char key[16] = {0x11, 0x2e, 0x4b, 0x68, 0x85, 0xa2, 0xbf, 0xdc,
                           0xfa, 0x17, 0x34, 0x51, 0x6e, 0x8b, 0xa8, 0xc5};
  unsigned char iv[4] = {0x44, 0x61, 0x7e, 0x9b};
  uint64_t options = c.options;
  uint32_t mode = c.mode;
  KRVN_PARAM opts[] = {KRVN_PARAM_construct_uint64("options", &options), KRVN_PARAM_construct_uint32("mode", &mode),
                       KRVN_PARAM_construct_end()};
  unsigned max_frag_len = 512;
  KRVN_PARAM settings[] = {KRVN_PARAM_construct_uint("max_frag_len", &max_frag_len), KRVN_PARAM_construct_end()};
  const bool small = c.small_fragments && !c.protect;
  KRVN_RECORD_LAYER *rl = nullptr;
  m.new_record_layer(nullptr, nullptr, c.protect ? DTLS1_2_VERSION : DTLS_ANY_VERSION, KRVN_RECORD_ROLE_SERVER,
                     KRVN_RECORD_DIRECTION_READ,
                     c.protect ? KRVN_RECORD_PROTECTION_LEVEL_APPLICATION : KRVN_RECORD_PROTECTION_LEVEL_NONE, epoch,
                     nullptr, 0, key, sizeof(key), iv, sizeof(iv), nullptr, 0, c.protect ? gcm : nullptr, 16, 0,
                     nullptr, nullptr, nullptr, prev, in, next, nullptr, nullptr, small ? settings : nullptr, opts,
                     nullptr, nullptr, nullptr, &rl);
  if (rl != nullptr && c.handshake_over) m.set_in_init(rl, 0);
  return rl;
}

// Reads until nothing is left; records are touched whole and released.
void read_all(TLS_RECORD_LAYER *rl, const Choice &c) {
  for (long i = 0; i < 64 * qfuzz::kMaxIterations; ++i) {
    void *h = nullptr;
    int version = 0;
    uint8_t type = 0;
    const unsigned char *rec = nullptr;
    size_t len = 0;
    uint16_t epoch = 0;
    unsigned char seq[8];
    const int ret = m.read_record(rl, &h, &version, &type, &rec, &len, &epoch, seq);
    if (ret == KRVN_RECORD_RETURN_RETRY) return;
    if (ret == KRVN_RECORD_RETURN_FATAL) {
      const int al = m.get_alert_code(rl);
      if (c.protect || al < 0 || al > 255) std::abort();
      return;
    }
    if (ret != KRVN_RECORD_RETURN_SUCCESS) std::abort();
    volatile unsigned char sum = 0;
    for (size_t j = 0; j < len; ++j) sum = sum + rec[j];
    if (m.release_record(rl, h, len) != KRVN_RECORD_RETURN_SUCCESS) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const uint8_t b = data[0];
  const Choice c{(b & 1) != 0, (b & 2) != 0, (b & 4) != 0,
                 KRVN_RL_OPTION_NO_COMPRESSION | ((b & 8) != 0 ? KRVN_RL_OPTION_CLEANSE_PLAINTEXT : 0),
                 (b & 0x10) != 0 ? KRVN_RL_MODE_RELEASE_BUFFERS : 0};
  qfuzz::Reader parts{data + 1, size - 1};
  EVP_CIPHER *gcm = EVP_CIPHER_fetch(nullptr, "AES-128-GCM", nullptr);
  BIO *in = BIO_new(BIO_s_dgram_mem());
  BIO *handover = BIO_new(BIO_s_dgram_mem());
  BIO *in2 = BIO_new(BIO_s_dgram_mem());
  TLS_RECORD_LAYER *rl = nullptr;
  if (gcm != nullptr && in != nullptr && handover != nullptr && in2 != nullptr)
    rl = new_layer(c, gcm, c.protect ? 1 : 0, nullptr, in, handover);
  if (rl != nullptr) {
    const uint8_t *part = nullptr;
    size_t len = 0;
    while (parts.next(&part, &len)) {
      if (len != 0) BIO_write(in, part, static_cast<int>(len));
      read_all(rl, c);
    }
    m.free(rl);
    // What the next epoch's layer is handed it reads first.
    TLS_RECORD_LAYER *rl2 = new_layer(c, gcm, c.protect ? 2 : 1, handover, in2, nullptr);
    if (rl2 != nullptr) {
      read_all(rl2, c);
      m.free(rl2);
    }
  }
  EVP_CIPHER_free(gcm);
  BIO_free(in);
  BIO_free(handover);
  BIO_free(in2);
  ERR_clear_error();
  return 0;
}
