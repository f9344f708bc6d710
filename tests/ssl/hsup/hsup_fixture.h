// A server connection whose key slots carry chosen valid flags, for the
// masks that read them.
#ifndef QUORIX_TESTS_SSL_HSUP_HSUP_FIXTURE_H
#define QUORIX_TESTS_SSL_HSUP_HSUP_FIXTURE_H

#include <utility>

#include "ssl/ssl_hs_support.h"
#include "tests/ssl/sess/sess_fixture.h"

namespace qtest {

// Builds a server connection at a chosen version and lends it an array of valid flags, one word
// per key slot. Tests fill slots with set(); masks() then recomputes and returns the key-exchange
// mask first, the authentication mask second.
constexpr uint32_t kValidSign = CERT_PKEY_VALID | CERT_PKEY_SIGN;

class MaskServer : public Endpoint {
 public:
  explicit MaskServer(const SSL_METHOD *method = TLS_any_version_server_method(), int version = TLS1_2_VERSION)
      : Endpoint(method) {
    sc->server = 1;
    sc->version = version;
    sc->s3.tmp.valid_flags = flags_;
  }
  // flags_ is gone before the Endpoint destructor runs, so detach it here.
  ~MaskServer() { sc->s3.tmp.valid_flags = nullptr; }
  MaskServer(const MaskServer &) = delete;
  MaskServer &operator=(const MaskServer &) = delete;
  void set(size_t idx, uint32_t f) { flags_[idx] = f; }
  std::pair<uint32_t, uint32_t> masks() {
    ssl_set_masks(sc);
    return {sc->s3.tmp.mask_k, sc->s3.tmp.mask_a};
  }

 private:
  uint32_t flags_[SSL_PKEY_NUM] = {};
};

}  // namespace qtest

#endif
