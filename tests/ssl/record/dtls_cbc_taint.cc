// Run under Valgrind's memcheck: the MAC-then-encrypt DTLS 1.2 CBC record
// of the known answers read by a DTLS layer whose MAC key is marked
// undefined, with every decrypted buffer marked undefined as the cipher
// leaves it; then the same record with its MAC or its padding length
// garbled. A DTLS peer may send such records without end, since they are
// dropped rather than ending the connection, so the reader must tell
// nothing but the verdict: taken, or dropped.
#include <cstdio>
#include <string>
#include <vector>

#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "ssl/record/methods/recmethod_local.h"
#include "tests/ssl/record/taint_read.h"
#include "tests/support/kat_file.h"
#include "tests/support/secret_taint.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The datagram read by a fresh layer of the case: success with the case's
// content, retry once it was dropped, 0 for anything else.
int read_datagram(const qtest::KatCase &c, const EVP_CIPHER *cbc, const Bytes &datagram) {
  qtest::rl::CaseInputs inputs{EVP_MD_fetch(nullptr, c["Digest"].c_str(), nullptr), BIO_new(BIO_s_dgram_mem())};
  Bytes key = qtest::unhex(c["Key"]), iv = qtest::unhex(c["IV"]), mackey = qtest::unhex(c["MacKey"]);
  BIO_write(inputs.in, datagram.data(), static_cast<int>(datagram.size()));
  VALGRIND_MAKE_MEM_UNDEFINED(mackey.data(), mackey.size());
  KRVN_RECORD_LAYER *r = nullptr;
  krvn_dtls_record_method.new_record_layer(
      nullptr, nullptr, std::stoi(c["Version"], nullptr, 16), KRVN_RECORD_ROLE_SERVER, KRVN_RECORD_DIRECTION_READ,
      KRVN_RECORD_PROTECTION_LEVEL_APPLICATION, static_cast<uint16_t>(std::stoi(c["Epoch"])), nullptr, 0, key.data(),
      key.size(), iv.data(), iv.size(), mackey.data(), mackey.size(), cbc, 0, EVP_PKEY_HMAC, inputs.md, nullptr,
      nullptr, nullptr, inputs.in, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &r);
  qtest::public_bytes(mackey.data(), mackey.size());
  return qtest::rl::read_public(krvn_dtls_record_method, r, c);
}

}  // namespace

int main() {
  qtest::rl::SecretCbc secret;
  qtest::rl1::WrappedCbc &cbc = secret.cbc;
  int failures = 0;
  size_t seen = 0;
  for (const qtest::KatCase &c : qtest::read_kat(QUORIX_VECTORS_DIR "/ssl/record/tls12_records.txt")) {
    if (!c.has("Epoch") || c["Suite"] != "CBC") continue;
    ++seen;
    const Bytes record = qtest::unhex(c["Record"]);
    // A flip in the last block but one flips that byte of the last
    // plaintext block: its padding length byte, or a byte of the MAC.
    Bytes bad_padlen = record, bad_mac = record;
    bad_padlen[record.size() - 17] ^= 0x20;
    bad_mac[record.size() - 28] ^= 0x01;
    const struct {
      const char *what;
      const Bytes &datagram;
      int want;
    } runs[] = {{"good", record, KRVN_RECORD_RETURN_SUCCESS},
                {"padding length", bad_padlen, KRVN_RECORD_RETURN_RETRY},
                {"MAC", bad_mac, KRVN_RECORD_RETURN_RETRY}};
    for (const auto &run : runs) {
      const int got = read_datagram(c, cbc.get(), run.datagram);
      if (got != run.want) {
        std::fprintf(stderr, "%s (%s): %d, not %d\n", c["Name"].c_str(), run.what, got, run.want);
        ++failures;
      }
    }
  }
  if (seen == 0) {
    std::fprintf(stderr, "no DTLS CBC case found\n");
    ++failures;
  }
  return failures == 0 ? 0 : 1;
}
