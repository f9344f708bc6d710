// Fuzz target of the TLS record reader at level none: the input after its
// first two bytes arrives through a memory stream in chunks, and records
// are read and released until the input runs out. The first byte chooses
// the layer (any-version, or a TLS 1.2 or TLS 1.3 layer over the same
// unprotected table), its role, read-ahead and pipelines, release-buffers
// mode, wiping, a small fragment limit and the TLS 1.3 first handshake;
// the second the chunk size and how records are released. Every read must
// end in success, retry, or a fatal result with an alert or none.
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "fuzz/record_support.h"
#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "include/korvane/params.h"
#include "include/korvane/ssl.h"
#include "ssl/record/methods/recmethod_local.h"

namespace {

const RECORD_FUNCTIONS *fixed_version_funcs() {
  static const RECORD_FUNCTIONS f = [] {
    RECORD_FUNCTIONS t = tls_any_funcs;
    t.set_protocol_version = tls_default_set_protocol_version;
    t.validate_record_header = tls_default_validate_record_header;
    return t;
  }();
  return &f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  const uint8_t choice = data[0];
  const size_t chunk = (data[1] & 0x3F) + 1;
  const bool split_release = (data[1] & 0x40) != 0;
  data += 2;
  size -= 2;

  const int kind = choice & 3;  // 0, 3: any version; 1: TLS 1.2; 2: TLS 1.3
  uint64_t options = KRVN_RL_OPTION_NO_COMPRESSION | ((choice & 0x10) != 0 ? KRVN_RL_OPTION_CLEANSE_PLAINTEXT : 0);
  uint32_t mode = (choice & 0x20) != 0 ? KRVN_RL_MODE_RELEASE_BUFFERS : 0;
  KRVN_PARAM opts[] = {KRVN_PARAM_construct_uint64("options", &options), KRVN_PARAM_construct_uint32("mode", &mode),
                       KRVN_PARAM_construct_end()};
  BIO *in = BIO_new(BIO_s_mem());
  BIO *next = BIO_new(BIO_s_mem());
  TLS_RECORD_LAYER *rl = nullptr;
  const int role = (choice & 4) != 0 ? KRVN_RECORD_ROLE_SERVER : KRVN_RECORD_ROLE_CLIENT;
  if (in != nullptr && next != nullptr) {
    if (kind == 1 || kind == 2) {
      tls_int_new_record_layer(nullptr, nullptr, kind == 1 ? TLS1_2_VERSION : TLS1_3_VERSION, role,
                               KRVN_RECORD_DIRECTION_READ, KRVN_RECORD_PROTECTION_LEVEL_NONE, nullptr, 0, nullptr,
                               nullptr, nullptr, in, next, nullptr, opts, nullptr, nullptr, &rl);
      if (rl != nullptr) rl->funcs = kind == 1 ? fixed_version_funcs() : &tls_any_funcs;
    } else {
      KRVN_RECORD_LAYER *l = nullptr;
      krvn_tls_record_method.new_record_layer(nullptr, nullptr, TLS_ANY_VERSION, role, KRVN_RECORD_DIRECTION_READ,
                                              KRVN_RECORD_PROTECTION_LEVEL_NONE, 0, nullptr, 0, nullptr, 0, nullptr,
                                              0, nullptr, 0, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, in,
                                              next, nullptr, nullptr, nullptr, opts, nullptr, nullptr, nullptr, &l);
      rl = l;
    }
  }
  if (rl != nullptr) {
    const KRVN_RECORD_METHOD &m = krvn_tls_record_method;
    if ((choice & 8) != 0) m.set_max_pipelines(rl, 4);
    if ((choice & 0x40) != 0) m.set_max_frag_len(rl, 512);
    if ((choice & 0x80) != 0) m.set_first_handshake(rl, 1);
    qfuzz::read_records(rl, in, data, size, chunk, split_release);
    m.free(rl);
  }
  BIO_free(in);
  BIO_free(next);
  ERR_clear_error();
  return 0;
}
