// Making one engine the default, or merely registered, in every table at
// once, and the method flags given by name.
#include <string.h>

#include "include/korvane/conf.h"
#include "include/korvane/engineerr.h"
#include "include/korvane/err.h"
#include "crypto/engine/tb_local.h"

namespace {

// Turns a comma-separated list of keywords into method flags, and method flags into calls on the
// per-class front ends. One keyword table drives the parsing, and one class table drives both
// setting defaults and plain registration, so both visit the classes in the same order. Setting
// defaults obeys the flags; complete registration ignores them and offers the engine to every
// class in the table.
struct Keyword {
  const char *name;
  unsigned int flags;
};

// Tried in order; the first keyword the token is a prefix of counts.
constexpr Keyword kKeywords[] = {
    {"ALL", ENGINE_METHOD_ALL},          {"RSA", ENGINE_METHOD_RSA},
    {"DSA", ENGINE_METHOD_DSA},          {"DH", ENGINE_METHOD_DH},
    {"EC", ENGINE_METHOD_EC},            {"RAND", ENGINE_METHOD_RAND},
    {"CIPHERS", ENGINE_METHOD_CIPHERS},  {"DIGESTS", ENGINE_METHOD_DIGESTS},
    {"PKEY", ENGINE_METHOD_PKEY_METHS | ENGINE_METHOD_PKEY_ASN1_METHS},
    {"PKEY_CRYPTO", ENGINE_METHOD_PKEY_METHS}, {"PKEY_ASN1", ENGINE_METHOD_PKEY_ASN1_METHS},
};

// Returning 0 rejects an empty or unknown token; flags from several tokens are ORed together
// through arg.
int add_flags(const char *elem, int len, void *arg) {
  if (elem == nullptr || len <= 0) return 0;
  const auto n = static_cast<size_t>(len);
  for (const Keyword &k : kKeywords) {
    // The length test keeps a token longer than the keyword from matching. "RA" passes over RSA
    // and gives RAND, "D" stops at DSA, and "PKEY_" is too long for PKEY, so it gives PKEY_CRYPTO.
    if (strlen(k.name) >= n && strncmp(k.name, elem, n) == 0) {
      *static_cast<unsigned int *>(arg) |= k.flags;
      return 1;
    }
  }
  return 0;
}

// The classes in the order defaults and registrations visit them.
struct ClassOps {
  unsigned int flag;
  int (*set_default)(ENGINE *e);
  int (*reg)(ENGINE *e);
};

constexpr ClassOps kClasses[] = {
    {ENGINE_METHOD_CIPHERS, ENGINE_set_default_ciphers, ENGINE_register_ciphers},
    {ENGINE_METHOD_DIGESTS, ENGINE_set_default_digests, ENGINE_register_digests},
    {ENGINE_METHOD_RSA, ENGINE_set_default_RSA, ENGINE_register_RSA},
    {ENGINE_METHOD_DSA, ENGINE_set_default_DSA, ENGINE_register_DSA},
    {ENGINE_METHOD_DH, ENGINE_set_default_DH, ENGINE_register_DH},
    {ENGINE_METHOD_EC, ENGINE_set_default_EC, ENGINE_register_EC},
    {ENGINE_METHOD_RAND, ENGINE_set_default_RAND, ENGINE_register_RAND},
    {ENGINE_METHOD_PKEY_METHS, ENGINE_set_default_pkey_meths, ENGINE_register_pkey_meths},
    {ENGINE_METHOD_PKEY_ASN1_METHS, ENGINE_set_default_pkey_asn1_meths, ENGINE_register_pkey_asn1_meths},
};

}  // namespace

extern "C" {

// Stops at the first class that fails, and classes handled before it keep their new default. A
// class the engine has no method for counts as success.
int ENGINE_set_default(ENGINE *e, unsigned int flags) {
  for (const ClassOps &c : kClasses)
    if ((flags & c.flag) != 0 && c.set_default(e) == 0) return 0;
  return 1;
}

int ENGINE_set_default_string(ENGINE *e, const char *def_list) {
  unsigned int flags = 0;
  // Flags are gathered completely first, so a bad token fails before any table changes.
  if (CONF_parse_list(def_list, ',', 1, add_flags, &flags) <= 0) {
    ERR_raise_data(ERR_LIB_ENGINE, ENGINE_R_INVALID_STRING, "str=%s", def_list);
    return 0;
  }
  return ENGINE_set_default(e, flags);
}

// Results of the single registrations are not looked at: one class failing does not keep the later
// ones from being tried.
int ENGINE_register_complete(ENGINE *e) {
  for (const ClassOps &c : kClasses) c.reg(e);
  return 1;
}

int ENGINE_register_all_complete(void) {
  for (ENGINE *e = ENGINE_get_first(); e != nullptr; e = ENGINE_get_next(e))
    if ((e->flags & ENGINE_FLAGS_NO_REGISTER_ALL) == 0) ENGINE_register_complete(e);
  return 1;
}

}  // extern "C"
