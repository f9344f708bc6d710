// BLAKE2b and BLAKE2s with a chosen output length, key, salt and
// personalisation, as streaming runners.
#ifndef QUORIX_TESTS_BLAKE2_BLAKE2_RUNNER_H
#define QUORIX_TESTS_BLAKE2_BLAKE2_RUNNER_H

#include <cstring>
#include <string>

#include "include/internal/blake2.h"
#include "tests/support/digest_feed.h"
#include "tests/support/kat_file.h"

namespace blake2test {

// Settings for one digest. An empty key selects the unkeyed start, and an empty salt or
// personalisation leaves that field at its default.
struct Config {
  size_t outlen;
  qtest::Bytes key, salt, personal;
};

template <class Ctx, class Param, auto ParamInit, auto SetLen, auto SetKeyLen, auto SetSalt, auto SetPersonal,
          auto Init, auto InitKey, auto Update, auto Final>
qtest::StreamDigest runner(const Config &s) {
  // Captures the settings by value, so the runner may outlive the Config, and builds a new
  // parameter block and context on each call, so it can be run many times.
  return [s](const qtest::Pieces &pieces) {
    Param P;
    ParamInit(&P);
    SetLen(&P, static_cast<uint8_t>(s.outlen));
    if (!s.salt.empty()) SetSalt(&P, s.salt.data(), s.salt.size());
    if (!s.personal.empty()) SetPersonal(&P, s.personal.data(), s.personal.size());
    Ctx c;
    if (s.key.empty()) {
      EXPECT_EQ(Init(&c, &P), 1);
    } else {
      // The key length is part of the parameter block that starts the hash, so it must be set
      // before InitKey reads the block.
      SetKeyLen(&P, static_cast<uint8_t>(s.key.size()));
      EXPECT_EQ(InitKey(&c, &P, s.key.data()), 1);
    }
    for (auto &[p, n] : pieces) EXPECT_EQ(Update(&c, p, n), 1);
    // Longer than the 64-byte maximum and filled with a marker, so an overrun shows up: with
    // outlen 20, bytes 20 to 79 must still be 0xee.
    unsigned char md[80];
    memset(md, 0xee, sizeof md);
    EXPECT_EQ(Final(md, &c), 1);
    for (size_t i = s.outlen; i < sizeof md; ++i) EXPECT_EQ(md[i], 0xee) << "written past the output length";
    return qtest::hex(md, s.outlen);
  };
}

inline qtest::StreamDigest b2b(const Config &s) {
  return runner<BLAKE2B_CTX, BLAKE2B_PARAM, krvn_blake2b_param_init, krvn_blake2b_param_set_digest_length,
                krvn_blake2b_param_set_key_length, krvn_blake2b_param_set_salt, krvn_blake2b_param_set_personal,
                krvn_blake2b_init, krvn_blake2b_init_key, krvn_blake2b_update, krvn_blake2b_final>(s);
}
inline qtest::StreamDigest b2s(const Config &s) {
  return runner<BLAKE2S_CTX, BLAKE2S_PARAM, krvn_blake2s_param_init, krvn_blake2s_param_set_digest_length,
                krvn_blake2s_param_set_key_length, krvn_blake2s_param_set_salt, krvn_blake2s_param_set_personal,
                krvn_blake2s_init, krvn_blake2s_init_key, krvn_blake2s_update, krvn_blake2s_final>(s);
}

}  // namespace blake2test

#endif
