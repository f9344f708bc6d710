// Run under memcheck, the decrypted blocks (and the key-derivation key)
// handed to the checks that see attacker-chosen plaintext are marked
// undefined: memcheck then reports every branch and every address that
// depends on them. Each check runs on a good and on bad blocks; only its
// result and output are declared public afterwards.
#include <valgrind/memcheck.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "include/internal/rsa_padding.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/rsa.h"

namespace {

using Bytes = std::vector<unsigned char>;
constexpr int kNum = 256;

int g_passed = 0, g_failed = 0;

// The queue's records were touched under the secret only through masks;
// reading them back is the caller learning the result, so it is not counted.
void drop_errors() {
  VALGRIND_DISABLE_ERROR_REPORTING;
  ERR_clear_error();
  VALGRIND_ENABLE_ERROR_REPORTING;
}

// expect_reports: a control that branches on its input, so that the run
// shows memcheck sees the taint at all.
template <class F>
void run(const char *what, Bytes &secret, Bytes &out, F &&check, bool expect_reports = false) {
  VALGRIND_MAKE_MEM_UNDEFINED(secret.data(), secret.size());
  const unsigned before = VALGRIND_COUNT_ERRORS;
  volatile int result = check();
  const unsigned after = VALGRIND_COUNT_ERRORS;
  VALGRIND_MAKE_MEM_DEFINED(const_cast<int *>(&result), sizeof result);
  VALGRIND_MAKE_MEM_DEFINED(out.data(), out.size());
  VALGRIND_MAKE_MEM_DEFINED(secret.data(), secret.size());
  drop_errors();
  const bool ok = RUNNING_ON_VALGRIND ? (after != before) == expect_reports : true;
  ++(ok ? g_passed : g_failed);
  std::printf("%s %s: result %d, %u reports\n", ok ? "ok  " : "FAIL", what, static_cast<int>(result), after - before);
}

Bytes type2_block(int num, int msglen) {
  Bytes b(static_cast<size_t>(num), 0x5A);
  b[0] = 0;
  b[1] = 2;
  b[num - msglen - 1] = 0;
  return b;
}

Bytes oaep_block(const Bytes &msg) {
  Bytes em(kNum);
  if (RSA_padding_add_PKCS1_OAEP(em.data(), kNum, msg.data(), static_cast<int>(msg.size()), nullptr, 0) != 1)
    std::printf("FAIL cannot build an OAEP block\n");
  return em;
}

}  // namespace

int main() {
  if (!RUNNING_ON_VALGRIND) std::printf("not under valgrind: the checks run, nothing is traced\n");

  // Good blocks, and bad ones of each kind: wrong type, no separator, too
  // little padding.
  std::vector<std::pair<const char *, Bytes>> type2 = {
      {"good", type2_block(kNum, 48)},
      {"block type 1", type2_block(kNum, 48)},
      {"no separator", Bytes(kNum, 0x5A)},
      {"short padding", type2_block(kNum, kNum - 5)},
  };
  type2[1].second[1] = 1;
  type2[2].second[0] = 0;
  type2[2].second[1] = 2;

  Bytes out(kNum);
  for (auto &[name, block] : type2) {
    Bytes b = block;
    std::string what = std::string("PKCS #1 type 2, explicit, ") + name;
    run(what.c_str(), b, out, [&] { return RSA_padding_check_PKCS1_type_2(out.data(), kNum, b.data(), kNum, kNum); });
  }
  Bytes kdk(KRVN_RSA_KDK_LEN, 0x3C);
  for (auto &[name, block] : type2) {
    // The block and the key-derivation key are secret together.
    Bytes both = block;
    both.insert(both.end(), kdk.begin(), kdk.end());
    std::string what = std::string("PKCS #1 type 2, implicit rejection, ") + name;
    run(what.c_str(), both, out, [&] {
      return krvn_rsa_padding_check_PKCS1_type_2(nullptr, out.data(), kNum, both.data(), kNum, kNum,
                                                 both.data() + kNum);
    });
  }
  for (auto &[name, block] : type2) {
    Bytes b = block;
    b[kNum - 48] = 3;
    b[kNum - 47] = 3;
    std::string what = std::string("TLS pre-master, ") + name;
    Bytes secret(48);
    run(what.c_str(), b, secret, [&] {
      return krvn_rsa_padding_check_PKCS1_type_2_TLS(nullptr, secret.data(), 48, b.data(), kNum, 0x0303, 0x0301);
    });
  }

  const Bytes msg(40, 0x6D);
  std::vector<std::pair<const char *, Bytes>> oaep = {
      {"good", oaep_block(msg)}, {"bad leading byte", oaep_block(msg)}, {"bad seed", oaep_block(msg)},
      {"bad data block", oaep_block(msg)}, {"empty message", oaep_block({})}};
  oaep[1].second[0] = 1;
  oaep[2].second[3] ^= 0x10;
  oaep[3].second[kNum - 1] ^= 0x10;
  for (auto &[name, block] : oaep) {
    Bytes b = block;
    std::string what = std::string("OAEP, ") + name;
    run(what.c_str(), b, out, [&] {
      return RSA_padding_check_PKCS1_OAEP(out.data(), kNum, b.data(), kNum, kNum, nullptr, 0);
    });
  }

  // The control: the signature block check is not constant time, as its
  // input is public, and must be seen branching.
  Bytes type1(kNum, 0xFF);
  type1[0] = 0;
  type1[1] = 1;
  type1[kNum - 21] = 0;
  run("control: PKCS #1 type 1 branches on its block", type1, out, [&] {
    return RSA_padding_check_PKCS1_type_1(out.data(), kNum, type1.data(), kNum, kNum);
  }, true);

  std::printf("%d passed, %d failed\n", g_passed, g_failed);
  return g_failed == 0 ? 0 : 1;
}
