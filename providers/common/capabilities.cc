// The capabilities the default provider reports: the key-exchange groups a
// TLS implementation may offer with the provider's key managers.

#include <array>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>

#include "runtime/runtime.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/params.h"
#include "providers/common/provider_util.h"

namespace {

// Protocol versions as TLS writes them; 0 means no highest version and -1
// a group DTLS cannot use.
constexpr int32_t kTls1 = 0x0301, kTls12 = 0x0303, kTls13 = 0x0304, kNoMax = 0;
// DTLS version numbers fall as the protocol advances: 1.2 is 0xFEFD, below 0xFEFF for 1.0. A range
// check on these values has to compare the other way round from TLS.
constexpr int32_t kDtls1 = 0xFEFF, kDtls12 = 0xFEFD, kNoDtls = -1;

// One reported name of a group. Two names for one group are two rows that share the code and the
// internal name: secp256r1 and P-256 both have id 23 and prime256v1.
struct TlsGroup {
  const char *name;
  const char *internal;  // the curve or group name the key manager knows
  const char *alg;       // key type
  uint32_t id;           // the group's code on the wire
  // Security strength, not key size: ffdhe2048 has 112 and secp521r1 has 256.
  uint32_t secbits;
  // The first and last protocol version that may use the group. The P-256 row starts at TLS 1.0
  // and has no upper limit, while ffdhe2048 starts at TLS 1.3 and has -1 in both DTLS fields.
  int32_t min_tls, max_tls, min_dtls, max_dtls;
};

// In the order the capability reports them; aliases are entries of their own.
constexpr TlsGroup kGroups[] = {
    {"sect163k1", "sect163k1", "EC", 1, 80, kTls1, kTls12, kDtls1, kDtls12},
    {"K-163", "sect163k1", "EC", 1, 80, kTls1, kTls12, kDtls1, kDtls12},
    {"sect163r1", "sect163r1", "EC", 2, 80, kTls1, kTls12, kDtls1, kDtls12},
    {"sect163r2", "sect163r2", "EC", 3, 80, kTls1, kTls12, kDtls1, kDtls12},
    {"B-163", "sect163r2", "EC", 3, 80, kTls1, kTls12, kDtls1, kDtls12},
    {"sect193r1", "sect193r1", "EC", 4, 80, kTls1, kTls12, kDtls1, kDtls12},
    {"sect193r2", "sect193r2", "EC", 5, 80, kTls1, kTls12, kDtls1, kDtls12},
    {"sect233k1", "sect233k1", "EC", 6, 112, kTls1, kTls12, kDtls1, kDtls12},
    {"K-233", "sect233k1", "EC", 6, 112, kTls1, kTls12, kDtls1, kDtls12},
    {"sect233r1", "sect233r1", "EC", 7, 112, kTls1, kTls12, kDtls1, kDtls12},
    {"B-233", "sect233r1", "EC", 7, 112, kTls1, kTls12, kDtls1, kDtls12},
    {"sect239k1", "sect239k1", "EC", 8, 112, kTls1, kTls12, kDtls1, kDtls12},
    {"sect283k1", "sect283k1", "EC", 9, 128, kTls1, kTls12, kDtls1, kDtls12},
    {"K-283", "sect283k1", "EC", 9, 128, kTls1, kTls12, kDtls1, kDtls12},
    {"sect283r1", "sect283r1", "EC", 10, 128, kTls1, kTls12, kDtls1, kDtls12},
    {"B-283", "sect283r1", "EC", 10, 128, kTls1, kTls12, kDtls1, kDtls12},
    {"sect409k1", "sect409k1", "EC", 11, 192, kTls1, kTls12, kDtls1, kDtls12},
    {"K-409", "sect409k1", "EC", 11, 192, kTls1, kTls12, kDtls1, kDtls12},
    {"sect409r1", "sect409r1", "EC", 12, 192, kTls1, kTls12, kDtls1, kDtls12},
    {"B-409", "sect409r1", "EC", 12, 192, kTls1, kTls12, kDtls1, kDtls12},
    {"sect571k1", "sect571k1", "EC", 13, 256, kTls1, kTls12, kDtls1, kDtls12},
    {"K-571", "sect571k1", "EC", 13, 256, kTls1, kTls12, kDtls1, kDtls12},
    {"sect571r1", "sect571r1", "EC", 14, 256, kTls1, kTls12, kDtls1, kDtls12},
    {"B-571", "sect571r1", "EC", 14, 256, kTls1, kTls12, kDtls1, kDtls12},
    {"secp160k1", "secp160k1", "EC", 15, 80, kTls1, kTls12, kDtls1, kDtls12},
    {"secp160r1", "secp160r1", "EC", 16, 80, kTls1, kTls12, kDtls1, kDtls12},
    {"secp160r2", "secp160r2", "EC", 17, 80, kTls1, kTls12, kDtls1, kDtls12},
    {"secp192k1", "secp192k1", "EC", 18, 80, kTls1, kTls12, kDtls1, kDtls12},
    {"secp192r1", "prime192v1", "EC", 19, 80, kTls1, kTls12, kDtls1, kDtls12},
    {"P-192", "prime192v1", "EC", 19, 80, kTls1, kTls12, kDtls1, kDtls12},
    {"secp224k1", "secp224k1", "EC", 20, 112, kTls1, kTls12, kDtls1, kDtls12},
    {"secp224r1", "secp224r1", "EC", 21, 112, kTls1, kTls12, kDtls1, kDtls12},
    {"P-224", "secp224r1", "EC", 21, 112, kTls1, kTls12, kDtls1, kDtls12},
    {"secp256k1", "secp256k1", "EC", 22, 128, kTls1, kTls12, kDtls1, kDtls12},
    {"secp256r1", "prime256v1", "EC", 23, 128, kTls1, kNoMax, kDtls1, kNoMax},
    {"P-256", "prime256v1", "EC", 23, 128, kTls1, kNoMax, kDtls1, kNoMax},
    {"secp384r1", "secp384r1", "EC", 24, 192, kTls1, kNoMax, kDtls1, kNoMax},
    {"P-384", "secp384r1", "EC", 24, 192, kTls1, kNoMax, kDtls1, kNoMax},
    {"secp521r1", "secp521r1", "EC", 25, 256, kTls1, kNoMax, kDtls1, kNoMax},
    {"P-521", "secp521r1", "EC", 25, 256, kTls1, kNoMax, kDtls1, kNoMax},
    {"brainpoolP256r1", "brainpoolP256r1", "EC", 26, 128, kTls1, kTls12, kDtls1, kDtls12},
    {"brainpoolP384r1", "brainpoolP384r1", "EC", 27, 192, kTls1, kTls12, kDtls1, kDtls12},
    {"brainpoolP512r1", "brainpoolP512r1", "EC", 28, 256, kTls1, kTls12, kDtls1, kDtls12},
    {"x25519", "X25519", "X25519", 29, 128, kTls1, kNoMax, kDtls1, kNoMax},
    {"x448", "X448", "X448", 30, 224, kTls1, kNoMax, kDtls1, kNoMax},
    {"brainpoolP256r1tls13", "brainpoolP256r1", "EC", 31, 128, kTls13, kNoMax, kNoDtls, kNoDtls},
    {"brainpoolP384r1tls13", "brainpoolP384r1", "EC", 32, 192, kTls13, kNoMax, kNoDtls, kNoDtls},
    {"brainpoolP512r1tls13", "brainpoolP512r1", "EC", 33, 256, kTls13, kNoMax, kNoDtls, kNoDtls},
    {"ffdhe2048", "ffdhe2048", "DH", 256, 112, kTls13, kNoMax, kNoDtls, kNoDtls},
    {"ffdhe3072", "ffdhe3072", "DH", 257, 128, kTls13, kNoMax, kNoDtls, kNoDtls},
    {"ffdhe4096", "ffdhe4096", "DH", 258, 128, kTls13, kNoMax, kNoDtls, kNoDtls},
    {"ffdhe6144", "ffdhe6144", "DH", 259, 128, kTls13, kNoMax, kNoDtls, kNoDtls},
    {"ffdhe8192", "ffdhe8192", "DH", 260, 192, kTls13, kNoMax, kNoDtls, kNoDtls},
};
// Taken from the table itself, so a new row also extends the index sequence and the parameter
// arrays built from it.
constexpr size_t kGroupCount = std::size(kGroups);

using GroupParams = std::array<KRVN_PARAM, 10>;

// Stores the address of value, not its content, so the argument must outlive the parameter. The
// const_cast only fits the non-const data pointer; the rows are constants and a callback must not
// write through it. The size follows the field's type, 4 bytes for the fields used here.
template <class T>
constexpr KRVN_PARAM number(const char *key, uint32_t type, const T &value) {
  return {key, type, const_cast<T *>(&value), sizeof(T), KRVN_PARAM_NOT_MODIFIED};
}

// The size counts the terminating zero, so "P-256" is given as 6 bytes.
constexpr KRVN_PARAM text(const char *key, const char *value) {
  return {key, KRVN_PARAM_UTF8_STRING, const_cast<char *>(value),
          static_cast<uint32_t>(std::char_traits<char>::length(value) + 1), KRVN_PARAM_NOT_MODIFIED};
}

// Nine values and the end entry fill the ten slots of GroupParams, so another parameter needs a
// larger array too. g has to be a row of static storage such as those in kGroups, because the
// number entries point into it; a temporary copy would leave them dangling.
constexpr GroupParams group_params(const TlsGroup &g) {
  return {{
      text("tls-group-name", g.name),
      text("tls-group-name-internal", g.internal),
      text("tls-group-alg", g.alg),
      number("tls-group-id", KRVN_PARAM_UNSIGNED_INTEGER, g.id),
      number("tls-group-sec-bits", KRVN_PARAM_UNSIGNED_INTEGER, g.secbits),
      number("tls-min-tls", KRVN_PARAM_INTEGER, g.min_tls),
      number("tls-max-tls", KRVN_PARAM_INTEGER, g.max_tls),
      number("tls-min-dtls", KRVN_PARAM_INTEGER, g.min_dtls),
      number("tls-max-dtls", KRVN_PARAM_INTEGER, g.max_dtls),
      {nullptr, 0, nullptr, 0, 0},
  }};
}

// Expands the indexes 0 to kGroupCount - 1 into one group_params call for each row, which keeps
// the order of kGroups. Passing kGroups[I] directly binds the reference to the row itself, as the
// stored addresses require.
template <size_t... I>
constexpr std::array<GroupParams, sizeof...(I)> all_group_params(std::index_sequence<I...>) {
  return {{group_params(kGroups[I])...}};
}

// Built at compile time, which works because the addresses of the static rows are constants.
// Reporting then only hands out pointers and allocates nothing.
constexpr std::array<GroupParams, kGroupCount> kGroupParams =
    all_group_params(std::make_index_sequence<kGroupCount>{});

// Calls cb once for each row, so a group with an alias is reported twice under the same id. A zero
// from the callback ends the walk and makes the result 0, but the rows before it have already been
// delivered.
int report_tls_groups(KRVN_CALLBACK *cb, void *arg) {
  for (const GroupParams &params : kGroupParams) {
    if (!krvn_call(cb, params.data(), arg)) return 0;
  }
  return 1;
}

}  // namespace

// The capability name is matched without regard to case, so "tls-group" works as well. A null or
// unknown name gives 0 without a call to cb, the same result as a report that the callback
// stopped; a caller cannot tell the two apart by the return value.
extern "C" int krvn_prov_get_capabilities(void *, const char *capability, KRVN_CALLBACK *cb, void *arg) {
  if (capability != nullptr && KORVANE_strcasecmp(capability, "TLS-GROUP") == 0) return report_tls_groups(cb, arg);
  return 0;
}
