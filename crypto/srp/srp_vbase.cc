// User records and the verifier base: loading a verifier file, and looking
// users up, with a fake user for unknown names when the base has a seed key
// so that a client cannot probe which names exist.
#include <cstddef>
#include <cstring>

#include "crypto/srp/srp_local.h"
#include "include/internal/owned.h"
#include "include/korvane/bio.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/rand.h"
#include "include/korvane/srp.h"
#include "include/korvane/txt_db.h"

namespace {

using OwnedUser = krvn::Owned<SRP_user_pwd, SRP_user_pwd_free>;
using OwnedDb = krvn::Owned<TXT_DB, TXT_DB_free>;
using OwnedBio = krvn::Owned<BIO, BIO_free_all>;

// Serves both the cache's final release and place_bn's error path, where the text or the number
// may still be null.
void gN_cache_free(SRP_gN_cache *entry) {
  if (entry == nullptr) return;
  KRVN_free(entry->b64_bn);
  BN_free(entry->bn);
  KRVN_free(entry);
}

// A group line's record: its id is its own, its numbers belong to the cache.
void gN_free(SRP_gN *gN) {
  if (gN == nullptr) return;
  KRVN_free(gN->id);
  KRVN_free(gN);
}

// The group records last for one SRP_VBASE_init call. Users stay valid afterwards because they
// point at the numbers, which live in the base's cache or the static table, and not at these
// records.
void groups_free(KORVANE_STACK_OF(SRP_gN) *groups) { sk_SRP_gN_pop_free(groups, gN_free); }

using OwnedGroups = krvn::Owned<KORVANE_STACK_OF(SRP_gN), groups_free>;
using OwnedGroup = krvn::Owned<SRP_gN, gN_free>;

// Equal texts in a file share one number.
const BIGNUM *place_bn(KORVANE_STACK_OF(SRP_gN_cache) *cache, const char *text) {
  // The comparison is on text, so two spellings of one number get separate entries. The returned
  // number stays the cache's property until SRP_VBASE_free.
  for (int i = 0; i < sk_SRP_gN_cache_num(cache); i++) {
    const SRP_gN_cache *entry = sk_SRP_gN_cache_value(cache, i);
    if (std::strcmp(entry->b64_bn, text) == 0) return entry->bn;
  }
  auto *entry = static_cast<SRP_gN_cache *>(KRVN_zalloc(sizeof(SRP_gN_cache)));
  if (entry == nullptr) return nullptr;
  entry->b64_bn = KRVN_strdup(text);
  // A minimum length of 1 refuses a text that decodes to no bytes.
  entry->bn = krvn_srp_b64_to_bn(text, 1);
  // Insertion comes last in the condition, so on any failure the entry is not yet in the cache and
  // can be freed here without leaving a dangling element.
  if (entry->b64_bn == nullptr || entry->bn == nullptr ||
      sk_SRP_gN_cache_insert(cache, entry, 0) == 0) {
    gN_cache_free(entry);
    return nullptr;
  }
  return entry->bn;
}

// The group lines read last come first; then the known groups.
const SRP_gN *gN_by_id(const char *id, KORVANE_STACK_OF(SRP_gN) *groups) {
  // read_group inserts at the front, so index 0 is the latest line, and a file's group hides a
  // known group of the same id. A null id takes the first record, or the first known group when
  // the file has given none.
  for (int i = 0; i < sk_SRP_gN_num(groups); i++) {
    const SRP_gN *gN = sk_SRP_gN_value(groups, i);
    if (gN != nullptr && (id == nullptr || std::strcmp(gN->id, id) == 0)) return gN;
  }
  return SRP_get_default_gN(id);
}

// A group line ("I"): N in the verifier field, g in the salt field.
int read_group(SRP_VBASE *vb, KORVANE_STACK_OF(SRP_gN) *groups, KORVANE_STRING *pp) {
  // A failure part way frees the record and its id; numbers already placed remain in the cache and
  // go with the base. Undecodable numbers are reported with the same status as a failed
  // allocation.
  OwnedGroup gN(static_cast<SRP_gN *>(KRVN_zalloc(sizeof(SRP_gN))));
  if (!gN || (gN->id = KRVN_strdup(pp[DB_srpid])) == nullptr ||
      (gN->N = place_bn(vb->gN_cache, pp[DB_srpverifier])) == nullptr ||
      (gN->g = place_bn(vb->gN_cache, pp[DB_srpsalt])) == nullptr ||
      sk_SRP_gN_insert(groups, gN.get(), 0) == 0)
    return SRP_ERR_MEMORY;
  // The list owns the record now; keeping it here as well would free it twice.
  gN.release();
  return SRP_NO_ERROR;
}

// A user line ("V"); a line naming no group it can find is passed over.
int read_user(SRP_VBASE *vb, KORVANE_STACK_OF(SRP_gN) *groups, KORVANE_STRING *pp) {
  // Lines are handled in file order, so a group line counts for the user lines after it. A user
  // line placed before its group is skipped, unless its id is also a known group's.
  const SRP_gN *gN = gN_by_id(pp[DB_srpgN], groups);
  if (gN == nullptr) return SRP_NO_ERROR;
  OwnedUser user(SRP_user_pwd_new());
  if (!user) return SRP_ERR_MEMORY;
  SRP_user_pwd_set_gN(user.get(), gN->g, gN->N);
  if (SRP_user_pwd_set1_ids(user.get(), pp[DB_srpid], pp[DB_srpinfo]) == 0) return SRP_ERR_MEMORY;
  BIGNUM *v = krvn_srp_b64_to_bn(pp[DB_srpverifier], 0);
  // The salt is decoded only once the verifier has been. A null s needs no separate cleanup,
  // because the next call gives both numbers to the user and reports the missing one.
  BIGNUM *s = v != nullptr ? krvn_srp_b64_to_bn(pp[DB_srpsalt], 0) : nullptr;
  if (SRP_user_pwd_set0_sv(user.get(), s, v) == 0 ||
      sk_SRP_user_pwd_insert(vb->users_pwd, user.get(), 0) == 0)
    return SRP_ERR_VBASE_BN_LIB;
  user.release();
  return SRP_NO_ERROR;
}

// The first match wins. File users go in at the front, so of two lines for one name the later is
// found. The result still belongs to the base, and records in the list need a non-null id for the
// comparison.
SRP_user_pwd *find_user(SRP_VBASE *vb, const char *username) {
  if (vb == nullptr || username == nullptr) return nullptr;
  for (int i = 0; i < sk_SRP_user_pwd_num(vb->users_pwd); i++) {
    SRP_user_pwd *user = sk_SRP_user_pwd_value(vb->users_pwd, i);
    if (std::strcmp(user->id, username) == 0) return user;
  }
  return nullptr;
}

// Strings, salt and verifier are duplicated, but g and N are shared. A copy whose group came from
// a file must therefore not be used for arithmetic after the base is freed.
SRP_user_pwd *copy_user(const SRP_user_pwd *src) {
  OwnedUser user(SRP_user_pwd_new());
  if (!user) return nullptr;
  SRP_user_pwd_set_gN(user.get(), src->g, src->N);
  if (SRP_user_pwd_set1_ids(user.get(), src->id, src->info) == 0 ||
      SRP_user_pwd_set0_sv(user.get(), BN_dup(src->s), BN_dup(src->v)) == 0)
    return nullptr;
  return user.release();
}

// The same name always gets the same salt, SHA1(seed key || name); the
// verifier is fresh random bytes every time.
SRP_user_pwd *fake_user(const SRP_VBASE *vb, const char *username) {
  OwnedUser user(SRP_user_pwd_new());
  if (!user) return nullptr;
  SRP_user_pwd_set_gN(user.get(), vb->default_g, vb->default_N);
  if (SRP_user_pwd_set1_ids(user.get(), username, nullptr) == 0) return nullptr;
  // One buffer serves twice: it holds the random bytes until v is made from them, then the salt
  // digest overwrites it. Swapping those steps would make the verifier a function of the name.
  unsigned char digest[kSrpDigestLen];
  if (RAND_priv_bytes_ex(nullptr, digest, sizeof digest, 0) <= 0) return nullptr;
  BIGNUM *v = BN_bin2bn(digest, sizeof digest, nullptr);
  const SrpPiece pieces[] = {{vb->seed_key, std::strlen(vb->seed_key)},
                             {username, std::strlen(username)}};
  BIGNUM *s = nullptr;
  if (v != nullptr && krvn_srp_sha1(pieces, 2, digest, nullptr, nullptr) != 0)
    s = BN_bin2bn(digest, sizeof digest, nullptr);
  KORVANE_cleanse(digest, sizeof digest);
  // Hands over both numbers even if one is null, so the user's owner frees whichever was made.
  if (SRP_user_pwd_set0_sv(user.get(), s, v) == 0) return nullptr;
  return user.release();
}

}  // namespace

extern "C" {

// The zeroed record is a valid empty user: the setters can release the old fields, and
// SRP_user_pwd_free can take it at any stage of filling.
SRP_user_pwd *SRP_user_pwd_new(void) {
  return static_cast<SRP_user_pwd *>(KRVN_zalloc(sizeof(SRP_user_pwd)));
}

// g and N are left alone because the record only borrows them. The verifier is cleared before
// release, since passwords can be tested against it offline.
void SRP_user_pwd_free(SRP_user_pwd *user_pwd) {
  if (user_pwd == nullptr) return;
  BN_free(user_pwd->s);
  BN_clear_free(user_pwd->v);
  KRVN_free(user_pwd->id);
  KRVN_free(user_pwd->info);
  KRVN_free(user_pwd);
}

void SRP_user_pwd_set_gN(SRP_user_pwd *user_pwd, const BIGNUM *g, const BIGNUM *N) {
  user_pwd->g = g;
  user_pwd->N = N;
}

// The old strings are freed before the new ones are copied, so neither argument may point into
// this record. On a 0 return one copy may be in place, and freeing the record still releases it.
int SRP_user_pwd_set1_ids(SRP_user_pwd *user_pwd, const char *id, const char *info) {
  KRVN_free(user_pwd->id);
  KRVN_free(user_pwd->info);
  user_pwd->id = id != nullptr ? KRVN_strdup(id) : nullptr;
  user_pwd->info = info != nullptr ? KRVN_strdup(info) : nullptr;
  return (id != nullptr && user_pwd->id == nullptr) || (info != nullptr && user_pwd->info == nullptr)
             ? 0
             : 1;
}

// Ownership of s and v passes to the record even when the result is 0, so a caller must not free
// them after a failure. read_user, copy_user and fake_user rely on this to pass null results
// straight in.
int SRP_user_pwd_set0_sv(SRP_user_pwd *user_pwd, BIGNUM *s, BIGNUM *v) {
  BN_free(user_pwd->s);
  BN_clear_free(user_pwd->v);
  user_pwd->s = s;
  user_pwd->v = v;
  return s != nullptr && v != nullptr ? 1 : 0;
}

// The seed key is copied, so the caller keeps its own string. Without one, the base makes no fake
// users.
SRP_VBASE *SRP_VBASE_new(char *seed_key) {
  auto *vb = static_cast<SRP_VBASE *>(KRVN_zalloc(sizeof(SRP_VBASE)));
  if (vb == nullptr) return nullptr;
  vb->users_pwd = sk_SRP_user_pwd_new_null();
  vb->gN_cache = sk_SRP_gN_cache_new_null();
  if (seed_key != nullptr) vb->seed_key = KRVN_strdup(seed_key);
  if (vb->users_pwd == nullptr || vb->gN_cache == nullptr ||
      (seed_key != nullptr && vb->seed_key == nullptr)) {
    SRP_VBASE_free(vb);
    return nullptr;
  }
  return vb;
}

// Releases the numbers that file groups supplied, which ends the use of g and N in any copies
// SRP_VBASE_get1_by_user gave out for those groups.
void SRP_VBASE_free(SRP_VBASE *vb) {
  if (vb == nullptr) return;
  sk_SRP_user_pwd_pop_free(vb->users_pwd, SRP_user_pwd_free);
  sk_SRP_gN_cache_pop_free(vb->gN_cache, gN_cache_free);
  KRVN_free(vb->seed_key);
  KRVN_free(vb);
}

// On success the base owns the user; on failure the caller still does. The user is added at the
// back, so an existing record of the same name is found first.
int SRP_VBASE_add0_user(SRP_VBASE *vb, SRP_user_pwd *user_pwd) {
  return sk_SRP_user_pwd_push(vb->users_pwd, user_pwd) > 0 ? 1 : 0;
}

// Reads the file into rows, then applies them in order. An error stops the load, but users and
// numbers added by earlier rows stay in the base.
int SRP_VBASE_init(SRP_VBASE *vb, char *verifier_file) {
  OwnedGroups groups(sk_SRP_gN_new_null());
  if (!groups) return SRP_ERR_MEMORY;
  OwnedBio in(BIO_new(BIO_s_file()));
  if (!in || BIO_read_filename(in.get(), verifier_file) <= 0) return SRP_ERR_OPEN_FILE;
  OwnedDb db(TXT_DB_read(in.get(), DB_NUMBER));
  if (!db) return SRP_ERR_VBASE_INCOMPLETE_FILE;
  // With a seed key, fake users take the group of the last group line, or
  // the first known group when the file has none.
  const char *default_id = vb->seed_key != nullptr ? SRP_get_default_gN(nullptr)->id : nullptr;
  for (int i = 0; i < KORVANE_sk_num(db->data); i++) {
    auto *pp = static_cast<KORVANE_STRING *>(KORVANE_sk_value(db->data, i));
    int status = SRP_NO_ERROR;
    // The first character of the type field decides. Rows of other types fall through with no
    // error.
    if (pp[DB_srptype][0] == DB_SRP_INDEX) {
      status = read_group(vb, groups.get(), pp);
      // This points into the row's own text, which stays valid because db lives until the function
      // returns.
      if (status == SRP_NO_ERROR && vb->seed_key != nullptr) default_id = pp[DB_srpid];
    } else if (pp[DB_srptype][0] == DB_SRP_VALID) {
      status = read_user(vb, groups.get(), pp);
    }
    if (status != SRP_NO_ERROR) return status;
  }
  if (default_id != nullptr) {
    const SRP_gN *gN = gN_by_id(default_id, groups.get());
    if (gN == nullptr) return SRP_ERR_VBASE_BN_LIB;
    // These pointers outlast the group list freed on return, since the numbers sit in the cache or
    // the static table.
    vb->default_g = gN->g;
    vb->default_N = gN->N;
  }
  return SRP_NO_ERROR;
}

// Gives the base's own record, not to be freed by the caller, and null for an unknown name even
// when there is a seed key.
SRP_user_pwd *SRP_VBASE_get_by_user(SRP_VBASE *vb, char *username) {
  return find_user(vb, username);
}

// The result is the caller's to free with SRP_user_pwd_free, whether it is a copy or a fake, and
// nothing in it marks which of the two it is.
SRP_user_pwd *SRP_VBASE_get1_by_user(SRP_VBASE *vb, char *username) {
  if (vb == nullptr || username == nullptr) return nullptr;
  if (const SRP_user_pwd *user = find_user(vb, username)) return copy_user(user);
  // A base with a seed key but no default group, as before a successful SRP_VBASE_init, gives null
  // for unknown names.
  if (vb->seed_key == nullptr || vb->default_g == nullptr || vb->default_N == nullptr)
    return nullptr;
  return fake_user(vb, username);
}

}  // extern "C"
