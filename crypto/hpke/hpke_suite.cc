// Suite texts "kem,kdf,aead": each field by its name or its number, in
// any letter case.
#include <cstring>

#include "include/internal/err.h"
#include "include/internal/hpke_util.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/hpke.h"

namespace {

// Parses a suite text into its three numeric ids. The text is copied into a local buffer and cut
// at its commas, then each field is searched for in the table for its position: KEM, KDF, then
// AEAD. The caller's suite is written only when all three are found.
struct SuiteName {
  uint16_t id;
  // Each row must fill all four slots, as the search compares every one without a null check; some
  // rows repeat a text for this.
  const char *names[4];
};

constexpr SuiteName kKemNames[] = {
    {0x10, {"P-256", "0x10", "0x10", "16"}},   {0x11, {"P-384", "0x11", "0x11", "17"}},
    {0x12, {"P-521", "0x12", "0x12", "18"}},   {0x20, {"X25519", "0x20", "0x20", "32"}},
    {0x21, {"X448", "0x21", "0x21", "33"}},
};
constexpr SuiteName kKdfNames[] = {
    {1, {"hkdf-sha256", "0x1", "0x01", "1"}},
    {2, {"hkdf-sha384", "0x2", "0x02", "2"}},
    {3, {"hkdf-sha512", "0x3", "0x03", "3"}},
};
constexpr SuiteName kAeadNames[] = {
    {1, {"aes-128-gcm", "0x1", "0x01", "1"}},
    {2, {"aes-256-gcm", "0x2", "0x02", "2"}},
    {3, {"chacha20-poly1305", "0x3", "0x03", "3"}},
    {0xFFFF, {"exporter", "ff", "0xff", "255"}},
};

// The longest text looked at; anything this long or longer is refused.
constexpr size_t kMaxSuiteText = 38;

// The caller passes the table for the field's position, since "1" names a KDF in one table and an
// AEAD in another.
template <size_t N>
bool find_name(const SuiteName (&rows)[N], const char *field, uint16_t *id) {
  for (const SuiteName &row : rows)
    for (const char *name : row.names)
      if (KORVANE_strcasecmp(field, name) == 0) {
        *id = row.id;
        return true;
      }
  return false;
}

}  // namespace

extern "C" {

int krvn_hpke_str2suite(const char *suitestr, KRVN_HPKE_SUITE *suite) {
  KRVN_RAISE_RETURN_IF(suitestr == nullptr || suitestr[0] == '\0' || suite == nullptr, ERR_LIB_CRYPTO,
                       ERR_R_PASSED_NULL_PARAMETER, 0);
  // The scan is bounded, so at most 37 characters are accepted, and the copy with its terminator
  // fits the 38-byte buffer.
  const size_t len = KORVANE_strnlen(suitestr, kMaxSuiteText);
  KRVN_RAISE_RETURN_IF(len >= kMaxSuiteText, ERR_LIB_CRYPTO, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  if (suitestr[len - 1] == ',') return 0;
  char fields[kMaxSuiteText];
  std::memcpy(fields, suitestr, len + 1);
  char *field[3];
  size_t n = 0;
  field[n++] = fields;
  for (size_t i = 0; i < len; ++i)
    if (fields[i] == ',') {
      // A third comma would start a fourth field, beyond the end of the array.
      if (n == 3) return 0;
      fields[i] = '\0';
      field[n++] = fields + i + 1;
    }
  if (n != 3) return 0;
  // For example, "x25519,0x1,2" gives 0x20, 1 and 2. An empty field matches no row.
  KRVN_HPKE_SUITE found{};
  if (!find_name(kKemNames, field[0], &found.kem_id) || !find_name(kKdfNames, field[1], &found.kdf_id) ||
      !find_name(kAeadNames, field[2], &found.aead_id))
    return 0;
  *suite = found;
  return 1;
}

int KRVN_HPKE_str2suite(const char *str, KRVN_HPKE_SUITE *suite) { return krvn_hpke_str2suite(str, suite); }

}  // extern "C"
