// What the record taint runs and the CBC cost count share: an
// application's AES-128-CBC whose decrypted buffers are marked secret, the
// inputs of a case's layer, the TLS read layer of a case, and the read step (one record read, its content made public since the
// verdict is told anyway and compared with the case's, the record
// released and the layer freed).
#ifndef QUORIX_TESTS_SSL_RECORD_TAINT_READ_H
#define QUORIX_TESTS_SSL_RECORD_TAINT_READ_H

#include <string>
#include <vector>

#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "ssl/record/methods/recmethod_local.h"
#include "tests/ssl/record/wrapped_cbc.h"
#include "tests/support/kat_file.h"
#include "tests/support/secret_taint.h"

namespace qtest::rl {

struct SecretCbc {
  SecretCbc() {
    qtest::rl1::WrappedCbc::on_decrypt = [](unsigned char *out, size_t len) { VALGRIND_MAKE_MEM_UNDEFINED(out, len); };
  }
  qtest::rl1::WrappedCbc cbc{16};
};

// The case's digest and the stream its record comes through, freed with
// the error queue emptied.
struct CaseInputs {
  EVP_MD *md;
  BIO *in;
  ~CaseInputs() {
    BIO_free(in);
    EVP_MD_free(md);
    ERR_clear_error();
  }
};

// A TLS read layer for the case's record, keys and sequence number, the
// record waiting in the inputs' stream; the MAC key passes through
// `mark_mac_key` on its way in (the taint runs mark it secret), and is
// public again after. Null when the layer could not be made.
inline KRVN_RECORD_LAYER *tls_case_layer(const qtest::KatCase &c, const EVP_CIPHER *cbc, CaseInputs &inputs,
                                         void (*mark_mac_key)(unsigned char *, size_t) = nullptr) {
  std::vector<unsigned char> key = qtest::unhex(c["Key"]), iv = qtest::unhex(c["IV"]),
                             mackey = qtest::unhex(c["MacKey"]);
  const std::vector<unsigned char> record = qtest::unhex(c["Record"]), seq = qtest::unhex(c["Sequence"]);
  BIO_write(inputs.in, record.data(), static_cast<int>(record.size()));
  if (mark_mac_key != nullptr) mark_mac_key(mackey.data(), mackey.size());
  KRVN_RECORD_LAYER *r = nullptr;
  krvn_tls_record_method.new_record_layer(
      nullptr, nullptr, std::stoi(c["Version"], nullptr, 16), KRVN_RECORD_ROLE_SERVER, KRVN_RECORD_DIRECTION_READ,
      KRVN_RECORD_PROTECTION_LEVEL_APPLICATION, 0, nullptr, 0, key.data(), key.size(), iv.data(), iv.size(),
      mackey.data(), mackey.size(), cbc, 0, EVP_PKEY_HMAC, inputs.md, nullptr, nullptr, nullptr, inputs.in, nullptr,
      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &r);
  qtest::public_bytes(mackey.data(), mackey.size());
  if (r != nullptr)
    for (size_t i = 0; i < seq.size(); ++i) r->sequence[i] = seq[i];
  return r;
}

// The read's result, or 0 for a layer not made or content not the case's
// (a refused case has none).
inline int read_public(const KRVN_RECORD_METHOD &m, KRVN_RECORD_LAYER *r, const qtest::KatCase &c) {
  int ret = 0;
  if (r != nullptr) {
    void *h = nullptr;
    int version = 0;
    uint8_t type = 0;
    const unsigned char *data = nullptr;
    size_t len = 0;
    ret = m.read_record(r, &h, &version, &type, &data, &len, nullptr, nullptr);
    if (ret == KRVN_RECORD_RETURN_SUCCESS) {
      qtest::public_bytes(const_cast<unsigned char *>(data), len);
      if (qtest::hex(data, len) != c["Content"]) ret = 0;
      m.release_record(r, h, len);
    }
  }
  m.free(r);
  return ret;
}

}  // namespace qtest::rl

#endif
