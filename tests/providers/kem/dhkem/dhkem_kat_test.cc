// The published DHKEM values: key pairs derived from their input keying
// material through the key managers, then encapsulation with the ephemeral
// input fixed and decapsulation, in base and auth modes, exact.
#include <gtest/gtest.h>

#include <string>

#include "include/internal/hpke_util.h"
#include "tests/providers/kem/dhkem/dhkem_support.h"
#include "tests/support/default_context.h"
#include "tests/support/kat_file.h"

namespace {

using dhkemtest::Bytes;
using dhkemtest::Pkey;

std::string hex(const Bytes &b) { return qtest::hex(b.data(), b.size()); }
std::string lower(std::string s) {
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The key managers clamp an X25519 or X448 private key as RFC 7748 does;
// the published one is the derivation's raw output.
std::string stored_private(const std::string &curve, Bytes sk) {
  if (curve == "X25519") {
    sk[0] &= 0xF8;
    sk[31] = static_cast<unsigned char>((sk[31] & 0x7F) | 0x40);
  } else if (curve == "X448") {
    sk[0] &= 0xFC;
    sk[55] |= 0x80;
  }
  return hex(sk);
}

// The key of one role ("E", "R" or "S"), checked against whichever of its
// published halves the case gives.
Pkey role_key(KRVN_LIB_CTX *lib, const qtest::KatCase &c, const std::string &role, size_t nsk) {
  Pkey k;
  if (c.has("ikm" + role)) {
    k = dhkemtest::derived(lib, c["Curve"], qtest::unhex(c["ikm" + role]));
  } else {
    const Bytes sk = qtest::unhex(c["sk" + role + "m"]);
    k.reset(EVP_PKEY_new_raw_private_key_ex(lib, c["Curve"].c_str(), nullptr, sk.data(), sk.size()));
    return k;
  }
  EXPECT_NE(k, nullptr) << role;
  if (k == nullptr) return k;
  if (c.has("sk" + role + "m")) {
    EXPECT_EQ(hex(dhkemtest::private_bytes(k.get(), nsk)), stored_private(c["Curve"], qtest::unhex(c["sk" + role + "m"])))
        << role;
  }
  if (c.has("pk" + role + "m")) {
    EXPECT_EQ(hex(dhkemtest::public_bytes(k.get())), lower(c["pk" + role + "m"])) << role;
  }
  return k;
}

TEST(DhkemKat, PublishedValues) {
  qtest::DefaultContext lib;
  for (const auto &c : qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/dhkem/rfc9180_dhkem.txt")) {
    SCOPED_TRACE(c.where());
    const KRVN_HPKE_KEM_INFO *info = krvn_HPKE_KEM_INFO_find_curve(c["Curve"].c_str());
    ASSERT_NE(info, nullptr);
    Pkey eph = role_key(lib.ctx, c, "E", info->Nsk);
    Pkey rcpt = role_key(lib.ctx, c, "R", info->Nsk);
    Pkey sender = c["Mode"] == "auth" ? role_key(lib.ctx, c, "S", info->Nsk) : nullptr;
    ASSERT_NE(rcpt, nullptr);

    dhkemtest::InitParams init;
    init.ikme = qtest::unhex(c["ikmE"]);
    const auto enc = dhkemtest::encapsulate(lib.ctx, rcpt.get(), sender.get(), init);
    ASSERT_EQ(enc.rc, 1);
    EXPECT_EQ(hex(enc.enc), lower(c["enc"]));
    if (c.has("shared_secret")) {
      EXPECT_EQ(hex(enc.secret), lower(c["shared_secret"]));
    }

    const auto dec = dhkemtest::decapsulate(lib.ctx, rcpt.get(), sender.get(), qtest::unhex(c["enc"]));
    ASSERT_EQ(dec.rc, 1);
    EXPECT_EQ(dec.secret, enc.secret);
  }
}

}  // namespace
