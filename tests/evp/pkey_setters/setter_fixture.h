// Key contexts on both paths for the typed setters' tests.
//
// Provider path: a test provider "setterprov" offers key managers under the
// key-type names the setters test ("RSA", "DH", "EC", "HKDF", ...). A context
// made for one of them gets a hand-filled operation whose state is a Store:
// the operation method's (or, for generation, the key manager's) set
// function records every array it receives and keeps the values, and its
// get function answers from them, as a provider KDF does.
//
// Legacy path: a legacy method of the wanted key type, registered only
// while the context is made, whose control function records (command, p1,
// p2) and answers `Legacy::answer`.
#ifndef QUORIX_TESTS_EVP_PKEY_SETTERS_SETTER_FIXTURE_H
#define QUORIX_TESTS_EVP_PKEY_SETTERS_SETTER_FIXTURE_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "include/internal/evp_pkey_ctx.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"

namespace setters {

// Legacy type identifiers of the derivations, which have no key objects.
constexpr int kTls1Prf = 1021;
constexpr int kHkdf = 1036;
constexpr int kScrypt = 973;

// Short names for the operations and record types the tables use.
constexpr int kParamgen = EVP_PKEY_OP_PARAMGEN, kKeygen = EVP_PKEY_OP_KEYGEN, kDerive = EVP_PKEY_OP_DERIVE;
constexpr int kSign = EVP_PKEY_OP_SIGN, kEncrypt = EVP_PKEY_OP_ENCRYPT, kDecrypt = EVP_PKEY_OP_DECRYPT;
constexpr uint32_t kOct = KRVN_PARAM_OCTET_STRING, kUtf8 = KRVN_PARAM_UTF8_STRING;
constexpr uint32_t kUint = KRVN_PARAM_UNSIGNED_INTEGER, kInt = KRVN_PARAM_INTEGER;

// One received record: integers read as 64-bit values, strings and octets
// as their bytes.
struct Rec {
  std::string key;
  uint32_t type;
  std::string bytes;
  int64_t value;
};
bool operator==(const Rec &a, const Rec &b);
std::ostream &operator<<(std::ostream &os, const Rec &r);
Rec rec_text(const char *key, uint32_t type, std::string bytes);
Rec rec_int(const char *key, uint32_t type, int64_t value);

struct Store {
  std::vector<std::vector<Rec>> sets;  // every array set, in order
  std::map<std::string, Rec> values;   // what the last sets left
  int gets = 0;
  int fail_get_from = -1;  // gets from this one on fail (-1: none do)
  int set_answer = 1;
  // The names the operation lists; null lists every name the tests use.
  const KRVN_PARAM *settable = nullptr;
  const KRVN_PARAM *gettable = nullptr;
};

// A provider context of the key type, carrying operation `op` over `store`.
class ProviderCtx {
 public:
  ProviderCtx(const char *keytype, int op, Store *store);
  ~ProviderCtx();
  EVP_PKEY_CTX *get() const { return ctx_; }

 private:
  EVP_PKEY_CTX *ctx_ = nullptr;
};

struct Ctrl {
  int cmd, p1;
  void *p2;
  uint64_t p2_u64;  // what p2 pointed at, for the 64-bit scrypt values
};

// A legacy context of key type `id` carrying operation `op`.
class LegacyCtx {
 public:
  LegacyCtx(int id, int op);
  ~LegacyCtx();
  EVP_PKEY_CTX *get() const { return ctx_; }

  static std::vector<Ctrl> calls;
  static int answer;

 private:
  EVP_PKEY_METHOD *meth_ = nullptr;
  EVP_PKEY_CTX *ctx_ = nullptr;
};

// The test provider, loaded once.
void load();

// A parameter list naming only these keys.
const KRVN_PARAM *list_of(std::initializer_list<const char *> keys);

}  // namespace setters

#endif
