// Verification parameters: the record, its setters and the inheritance
// routine that merges a store's or a named set's values into a context's.
#include <cstring>

#include "include/internal/x509v3_ipaddr.h"
#include "include/internal/err.h"
#include "include/internal/x509_vfy.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509_vfy.h"
#include "include/korvane/x509v3.h"
#include "include/korvane/x509v3err.h"

namespace {

void free_host(char *h) { KRVN_free(h); }
char *copy_host(const char *h) { return KRVN_strdup(h); }

// Popping frees the strings along with the list. The null afterwards is needed as well: set_hosts
// and the inheritance test both read a null list as "no names set".
void clear_hosts(X509_VERIFY_PARAM *p) {
  sk_KORVANE_STRING_pop_free(p->hosts, free_host);
  p->hosts = nullptr;
}

// kReplace empties the list before the new name goes in, kAdd keeps what is there. A null or empty
// name adds nothing in either mode, so kReplace with null is the way to clear the list.
enum class HostMode { kReplace, kAdd };

// The name is checked before anything changes, so a refused name leaves the list as it was. Once
// kReplace has cleared it, though, a failed allocation returns 0 with the old names gone.
int set_hosts(X509_VERIFY_PARAM *p, HostMode mode, const char *name, size_t len) {
  // A NUL inside the name would let "good.example\0.evil" pass as a
  // shorter name; one at the very end is only a terminator.
  if (name != nullptr && len == 0) len = std::strlen(name);
  if (name != nullptr && len > 0) {
    // The last byte is left out of the scan unless it is the only one. With len 5, "a\0bcd" is
    // refused because the zero lies in the first 4 bytes, while "abcd\0" passes and is trimmed to
    // 4 below. A lone zero byte is refused.
    if (std::memchr(name, '\0', len > 1 ? len - 1 : 1) != nullptr) return 0;
    if (len > 1 && name[len - 1] == '\0') --len;
  }
  if (mode == HostMode::kReplace) clear_hosts(p);
  if (name == nullptr || len == 0) return 1;
  char *copy = KRVN_strndup(name, len);
  if (copy == nullptr) return 0;
  // The list is made only when there is a name to hold, which keeps null as the mark of an unset
  // field.
  if (p->hosts == nullptr && (p->hosts = sk_KORVANE_STRING_new_null()) == nullptr) {
    KRVN_free(copy);
    return 0;
  }
  // The list owns the copy only once the push succeeds; until then it must be freed here.
  if (sk_KORVANE_STRING_push(p->hosts, copy) == 0) {
    KRVN_free(copy);
    // An empty but non-null list would count as a set value in take_ptr and block inheritance, so
    // it goes back to null.
    if (sk_KORVANE_STRING_num(p->hosts) == 0) clear_hosts(p);
    return 0;
  }
  return 1;
}

// Copies len bytes (0: up to the first NUL) into a NUL-terminated buffer;
// null src clears.
int set_bytes(unsigned char **dst, size_t *dstlen, const unsigned char *src, size_t len) {
  unsigned char *copy = nullptr;
  if (src != nullptr) {
    if (len == 0) len = std::strlen(reinterpret_cast<const char *>(src));
    // One byte more than the data, for the terminator. The stored length does not count it.
    copy = static_cast<unsigned char *>(KRVN_malloc(len + 1));
    if (copy == nullptr) return 0;
    std::memcpy(copy, src, len);
    copy[len] = '\0';
  } else {
    len = 0;
  }
  // The old buffer goes only after the new one is filled, so a failed allocation leaves the field
  // and its length unchanged, and src may even point into the old buffer.
  KRVN_free(*dst);
  *dst = copy;
  *dstlen = len;
  return 1;
}

// The copy rule of inheritance for a field whose default value is v.
template <class T>
bool take(uint32_t f, T src, T dst, T v) {
  // Take depth, whose default is -1. A source of 5 fills a destination of -1; it replaces a
  // destination of 9 only under DEFAULT or OVERWRITE. A source of -1 is copied only under
  // OVERWRITE, which can therefore unset a field.
  return (f & X509_VP_FLAG_OVERWRITE) != 0 || (src != v && ((f & X509_VP_FLAG_DEFAULT) != 0 || dst == v));
}

// For pointer fields null is the unset value. Only the pointers are compared, not what they point
// to.
template <class T>
bool take_ptr(uint32_t f, const T *src, const T *dst) {
  return take<const T *>(f, src, dst, nullptr);
}

void free_policy(ASN1_OBJECT *o) { ASN1_OBJECT_free(o); }

}  // namespace

extern "C" {

// Zero filling leaves the pointers null and the flags clear. Depth and auth_level need -1 set by
// hand, because 0 is a usable value for them and inheritance looks for -1 as unset.
X509_VERIFY_PARAM *X509_VERIFY_PARAM_new(void) {
  auto *p = static_cast<X509_VERIFY_PARAM *>(KRVN_zalloc(sizeof(X509_VERIFY_PARAM)));
  if (p == nullptr) return nullptr;
  p->depth = -1;
  p->auth_level = -1;
  return p;
}

// Meant for records made by X509_VERIFY_PARAM_new. The built-in table's rows must not come here:
// they are constants whose names are string literals.
void X509_VERIFY_PARAM_free(X509_VERIFY_PARAM *param) {
  if (param == nullptr) return;
  sk_ASN1_OBJECT_pop_free(param->policies, free_policy);
  clear_hosts(param);
  KRVN_free(param->name);
  KRVN_free(param->peername);
  KRVN_free(param->email);
  KRVN_free(param->ip);
  KRVN_free(param);
}

// Merges src into dest and leaves src unchanged. A null src is a successful no-op. On 0 a copy
// failed partway, and the fields merged before it keep their new values.
int X509_VERIFY_PARAM_inherit(X509_VERIFY_PARAM *dest, const X509_VERIFY_PARAM *src) {
  if (src == nullptr) return 1;
  // The inheritance flags of both records count, so either side can ask for a lock or an
  // overwrite.
  const uint32_t f = dest->inh_flags | src->inh_flags;
  // This precedes the lock test, so ONCE uses up the destination's flags even when LOCKED stops
  // the merge. The local f still carries them for the rest of this call.
  if ((f & X509_VP_FLAG_ONCE) != 0) dest->inh_flags = 0;
  if ((f & X509_VP_FLAG_LOCKED) != 0) return 1;
  if (take(f, src->purpose, dest->purpose, 0)) dest->purpose = src->purpose;
  if (take(f, src->trust, dest->trust, 0)) dest->trust = src->trust;
  if (take(f, src->depth, dest->depth, -1)) dest->depth = src->depth;
  if (take(f, src->auth_level, dest->auth_level, -1)) dest->auth_level = src->auth_level;
  // A time set on dest stays unless OVERWRITE is on. Otherwise the source's time is copied and the
  // flag cleared; the OR below brings the flag back only if src has it, so a bare copied time does
  // not count as set.
  if ((f & X509_VP_FLAG_OVERWRITE) != 0 || (dest->flags & X509_V_FLAG_USE_CHECK_TIME) == 0) {
    dest->check_time = src->check_time;
    dest->flags &= ~static_cast<uint32_t>(X509_V_FLAG_USE_CHECK_TIME);
  }
  // The reset must come after the time test, which reads the old flags, and before the OR, which
  // would otherwise be wiped. Leaving the time flag aside, dest 8 and src 16 give 24, or 16 with
  // the reset.
  if ((f & X509_VP_FLAG_RESET_FLAGS) != 0) dest->flags = 0;
  dest->flags |= src->flags;
  // This comes after the flags are merged, so that the POLICY_CHECK bit the setter adds survives a
  // reset.
  if (take_ptr(f, src->policies, dest->policies) && X509_VERIFY_PARAM_set1_policies(dest, src->policies) == 0)
    return 0;
  if (take(f, src->hostflags, dest->hostflags, 0U)) dest->hostflags = src->hostflags;
  // The names are copied deeply, so the two records share no strings and can be freed
  // independently. Under OVERWRITE a null source list just clears the destination's.
  if (take_ptr(f, src->hosts, dest->hosts)) {
    clear_hosts(dest);
    if (src->hosts != nullptr) {
      dest->hosts = sk_KORVANE_STRING_deep_copy(src->hosts, copy_host, free_host);
      if (dest->hosts == nullptr) return 0;
    }
  }
  if (take_ptr(f, src->email, dest->email) &&
      X509_VERIFY_PARAM_set1_email(dest, src->email, src->emaillen) == 0)
    return 0;
  if (take_ptr(f, src->ip, dest->ip)) return X509_VERIFY_PARAM_set1_ip(dest, src->ip, src->iplen);
  return 1;
}

// Switches DEFAULT on for one merge, so values set in from replace those in to, while unset ones
// leave them alone. A from depth of 3 replaces 7; a from depth of -1 leaves the 7. A LOCKED flag
// on either record still stops the copy.
int X509_VERIFY_PARAM_set1(X509_VERIFY_PARAM *to, const X509_VERIFY_PARAM *from) {
  KRVN_RAISE_RETURN_IF(to == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, 0);
  const uint32_t saved = to->inh_flags;
  to->inh_flags |= X509_VP_FLAG_DEFAULT;
  const int ret = X509_VERIFY_PARAM_inherit(to, from);
  // ONCE may have cleared the flags during the call; that stays.
  if (to->inh_flags != 0) to->inh_flags = saved;
  return ret;
}

// A null name clears the field and returns 0, the same answer as a failed copy, so a caller who
// clears the name on purpose must not read 0 as an error.
int X509_VERIFY_PARAM_set1_name(X509_VERIFY_PARAM *param, const char *name) {
  KRVN_free(param->name);
  param->name = name == nullptr ? nullptr : KRVN_strdup(name);
  return param->name != nullptr ? 1 : 0;
}

const char *X509_VERIFY_PARAM_get0_name(const X509_VERIFY_PARAM *param) { return param->name; }

// Bits are added to those already set. Any policy bit also turns on POLICY_CHECK, and clearing
// that policy bit later does not take POLICY_CHECK away again.
int X509_VERIFY_PARAM_set_flags(X509_VERIFY_PARAM *param, unsigned long flags) {
  param->flags |= static_cast<uint32_t>(flags);
  if ((flags & X509_V_FLAG_POLICY_MASK) != 0) param->flags |= X509_V_FLAG_POLICY_CHECK;
  return 1;
}

int X509_VERIFY_PARAM_clear_flags(X509_VERIFY_PARAM *param, unsigned long flags) {
  param->flags &= ~static_cast<uint32_t>(flags);
  return 1;
}

unsigned long X509_VERIFY_PARAM_get_flags(const X509_VERIFY_PARAM *param) { return param->flags; }

// Replaces the whole word, unlike X509_VERIFY_PARAM_set_flags, which adds to it.
int X509_VERIFY_PARAM_set_inh_flags(X509_VERIFY_PARAM *param, uint32_t flags) {
  param->inh_flags = flags;
  return 1;
}

uint32_t X509_VERIFY_PARAM_get_inh_flags(const X509_VERIFY_PARAM *param) { return param->inh_flags; }

int X509_VERIFY_PARAM_set_purpose(X509_VERIFY_PARAM *param, int purpose) {
  // The lookup gives a negative index for an unknown purpose; such a purpose is refused and the
  // field keeps its value.
  KRVN_RAISE_RETURN_IF(X509_PURPOSE_get_by_id(purpose) < 0, ERR_LIB_X509V3, X509V3_R_INVALID_PURPOSE, 0);
  param->purpose = purpose;
  return 1;
}

int X509_VERIFY_PARAM_set_trust(X509_VERIFY_PARAM *param, int trust) {
  // The value goes through a local, so a refused trust setting leaves the record as it was.
  int id = 0;
  if (X509_TRUST_set(&id, trust) == 0) return 0;
  param->trust = id;
  return 1;
}

// The depth is not range-checked here. Setting -1 returns the field to unset, so a later merge can
// fill it again.
void X509_VERIFY_PARAM_set_depth(X509_VERIFY_PARAM *param, int depth) { param->depth = depth; }
int X509_VERIFY_PARAM_get_depth(const X509_VERIFY_PARAM *param) { return param->depth; }
void X509_VERIFY_PARAM_set_auth_level(X509_VERIFY_PARAM *param, int auth_level) { param->auth_level = auth_level; }
int X509_VERIFY_PARAM_get_auth_level(const X509_VERIFY_PARAM *param) { return param->auth_level; }

// The time and its flag go together: without the flag, the next merge would replace the time.
void X509_VERIFY_PARAM_set_time(X509_VERIFY_PARAM *param, time_t t) {
  param->check_time = t;
  param->flags |= X509_V_FLAG_USE_CHECK_TIME;
}

time_t X509_VERIFY_PARAM_get_time(const X509_VERIFY_PARAM *param) { return param->check_time; }

// On success the record owns the policy object; on 0 it still belongs to the caller. Unlike
// X509_VERIFY_PARAM_set1_policies, this does not turn on POLICY_CHECK.
int X509_VERIFY_PARAM_add0_policy(X509_VERIFY_PARAM *param, ASN1_OBJECT *policy) {
  if (param->policies == nullptr && (param->policies = sk_ASN1_OBJECT_new_null()) == nullptr) return 0;
  return sk_ASN1_OBJECT_push(param->policies, policy) != 0 ? 1 : 0;
}

// Replaces the list with copies, so the caller keeps its own. Null drops the list, returns 1 and
// leaves the flags alone, which means an earlier POLICY_CHECK stays set.
int X509_VERIFY_PARAM_set1_policies(X509_VERIFY_PARAM *param, KORVANE_STACK_OF(ASN1_OBJECT) *policies) {
  KRVN_RAISE_RETURN_IF(param == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, 0);
  // The old list is freed before the new one is read, so policies must not be the record's own
  // list.
  sk_ASN1_OBJECT_pop_free(param->policies, free_policy);
  param->policies = nullptr;
  if (policies == nullptr) return 1;
  param->policies = sk_ASN1_OBJECT_new_null();
  if (param->policies == nullptr) return 0;
  for (int i = 0; i < sk_ASN1_OBJECT_num(policies); ++i) {
    ASN1_OBJECT *copy = OBJ_dup(sk_ASN1_OBJECT_value(policies, i));
    if (copy == nullptr) return 0;
    if (sk_ASN1_OBJECT_push(param->policies, copy) == 0) {
      ASN1_OBJECT_free(copy);
      return 0;
    }
  }
  param->flags |= X509_V_FLAG_POLICY_CHECK;
  return 1;
}

int X509_VERIFY_PARAM_set1_host(X509_VERIFY_PARAM *param, const char *name, size_t namelen) {
  return set_hosts(param, HostMode::kReplace, name, namelen);
}

int X509_VERIFY_PARAM_add1_host(X509_VERIFY_PARAM *param, const char *name, size_t namelen) {
  return set_hosts(param, HostMode::kAdd, name, namelen);
}

void X509_VERIFY_PARAM_set_hostflags(X509_VERIFY_PARAM *param, unsigned int flags) { param->hostflags = flags; }
unsigned int X509_VERIFY_PARAM_get_hostflags(const X509_VERIFY_PARAM *param) { return param->hostflags; }

// The string still belongs to the record and lasts until the host list is replaced or freed. An
// index out of range, or a record without hosts, gives null.
char *X509_VERIFY_PARAM_get0_host(X509_VERIFY_PARAM *param, int idx) {
  if (idx < 0 || idx >= sk_KORVANE_STRING_num(param->hosts)) return nullptr;
  return sk_KORVANE_STRING_value(param->hosts, idx);
}

char *X509_VERIFY_PARAM_get0_peername(const X509_VERIFY_PARAM *param) { return param->peername; }

// Hands the string over without copying: to drops its own name and from ends up with none, so the
// string keeps a single owner. A null from simply clears the name in to.
void X509_VERIFY_PARAM_move_peername(X509_VERIFY_PARAM *to, X509_VERIFY_PARAM *from) {
  char *peer = from == nullptr ? nullptr : from->peername;
  if (to->peername != peer) KRVN_free(to->peername);
  to->peername = peer;
  if (from != nullptr) from->peername = nullptr;
}

char *X509_VERIFY_PARAM_get0_email(X509_VERIFY_PARAM *param) { return param->email; }

// The casts let text share the byte setter, so emaillen 0 means measure the string, and the stored
// text ends in a zero byte that emaillen does not count.
int X509_VERIFY_PARAM_set1_email(X509_VERIFY_PARAM *param, const char *email, size_t emaillen) {
  auto **dst = reinterpret_cast<unsigned char **>(&param->email);
  return set_bytes(dst, &param->emaillen, reinterpret_cast<const unsigned char *>(email), emaillen);
}

int X509_VERIFY_PARAM_set1_ip(X509_VERIFY_PARAM *param, const unsigned char *ip, size_t iplen) {
  // 4 and 16 are the sizes of IPv4 and IPv6 addresses. 0 has to pass too, since a merge under
  // OVERWRITE clears the field with a null address of length 0.
  KRVN_RAISE_RETURN_IF(iplen != 0 && iplen != 4 && iplen != 16, ERR_LIB_X509, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  return set_bytes(&param->ip, &param->iplen, ip, iplen);
}

int X509_VERIFY_PARAM_set1_ip_asc(X509_VERIFY_PARAM *param, const char *ipasc) {
  // Room for the longer of the two address forms. A null text or one that does not parse gives
  // length 0 and leaves the record unchanged.
  unsigned char ip[16];
  const int len = ipasc != nullptr ? krvn_a2i_ipadd(ip, ipasc) : 0;
  if (len == 0) return 0;
  return X509_VERIFY_PARAM_set1_ip(param, ip, static_cast<size_t>(len));
}

char *X509_VERIFY_PARAM_get1_ip_asc(X509_VERIFY_PARAM *param) {
  if (param == nullptr || param->ip == nullptr) {
    KRVN_RAISE_FOR("int_X509_VERIFY_PARAM_get0_ip", ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER);
    return nullptr;
  }
  return krvn_ipaddr_to_asc(param->ip, static_cast<int>(param->iplen));
}

}  // extern "C"
