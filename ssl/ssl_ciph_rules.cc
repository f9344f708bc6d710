// The rule language of cipher lists: the keyword rows, one rule applied to
// the candidate list, the strength sort and the reading of a rule string.
// Candidates are nodes of one array threaded on a doubly-linked list, so
// every rule is a walk and a few pointer moves; nothing is allocated but
// the strength counters.
#include "ssl/ssl_ciph_rules.h"

#include <cstring>

#include "include/internal/err.h"
#include "ssl/ssl_local.h"

namespace {

// Only the four masks, min_tls and strength can differ from zero. A zero mask sets no condition on
// its field, and valid stays 0, which is how Selection::narrow tells a keyword from a suite.
constexpr SSL_CIPHER keyword(const char *name, uint32_t mkey, uint32_t auth, uint32_t enc, uint32_t mac, int min_tls,
                             uint32_t strength) {
  return SSL_CIPHER{0, name, nullptr, 0, mkey, auth, enc, mac, min_tls, 0, 0, 0, strength, 0, 0, 0};
}

// A mask matches on any shared bit, so a complement accepts every suite that has some bit other
// than the excluded one in that field.
constexpr uint32_t kAllButNull = ~SSL_eNULL;
// Keeps anonymous suites out of "EDH" and "ECDHE", while "ADH" and "AECDH" name SSL_aNULL
// outright. "ECDHE+aNULL" therefore intersects to an empty mask and the whole item is dropped.
constexpr uint32_t kAllButAnon = ~SSL_aNULL;

// Table order is the lookup order: a suite name shadows a keyword, and an
// earlier keyword a later one of the same spelling.
constexpr SSL_CIPHER kKeywords[KRVN_CIPHER_KEYWORD_COUNT] = {
    keyword("ALL", 0, 0, kAllButNull, 0, 0, 0),
    keyword("COMPLEMENTOFALL", 0, 0, SSL_eNULL, 0, 0, 0),
    keyword("COMPLEMENTOFDEFAULT", 0, 0, 0, 0, 0, SSL_NOT_DEFAULT),
    keyword("kRSA", SSL_kRSA, 0, 0, 0, 0, 0),
    keyword("kEDH", SSL_kDHE, 0, 0, 0, 0, 0),
    keyword("kDHE", SSL_kDHE, 0, 0, 0, 0, 0),
    keyword("DH", SSL_kDHE, 0, 0, 0, 0, 0),
    keyword("kEECDH", SSL_kECDHE, 0, 0, 0, 0, 0),
    keyword("kECDHE", SSL_kECDHE, 0, 0, 0, 0, 0),
    keyword("ECDH", SSL_kECDHE, 0, 0, 0, 0, 0),
    keyword("kPSK", SSL_kPSK, 0, 0, 0, 0, 0),
    keyword("kRSAPSK", SSL_kRSAPSK, 0, 0, 0, 0, 0),
    keyword("kECDHEPSK", SSL_kECDHEPSK, 0, 0, 0, 0, 0),
    keyword("kDHEPSK", SSL_kDHEPSK, 0, 0, 0, 0, 0),
    keyword("kSRP", SSL_kSRP, 0, 0, 0, 0, 0),
    keyword("kGOST", SSL_kGOST, 0, 0, 0, 0, 0),
    keyword("kGOST18", SSL_kGOST18, 0, 0, 0, 0, 0),
    keyword("aRSA", 0, SSL_aRSA, 0, 0, 0, 0),
    keyword("aDSS", 0, SSL_aDSS, 0, 0, 0, 0),
    keyword("DSS", 0, SSL_aDSS, 0, 0, 0, 0),
    keyword("aNULL", 0, SSL_aNULL, 0, 0, 0, 0),
    keyword("aECDSA", 0, SSL_aECDSA, 0, 0, 0, 0),
    keyword("ECDSA", 0, SSL_aECDSA, 0, 0, 0, 0),
    keyword("aPSK", 0, SSL_aPSK, 0, 0, 0, 0),
    keyword("aGOST01", 0, SSL_aGOST01, 0, 0, 0, 0),
    keyword("aGOST12", 0, SSL_aGOST12, 0, 0, 0, 0),
    keyword("aGOST", 0, SSL_aGOST01 | SSL_aGOST12, 0, 0, 0, 0),
    keyword("aSRP", 0, SSL_aSRP, 0, 0, 0, 0),
    keyword("EDH", SSL_kDHE, kAllButAnon, 0, 0, 0, 0),
    keyword("DHE", SSL_kDHE, kAllButAnon, 0, 0, 0, 0),
    keyword("EECDH", SSL_kECDHE, kAllButAnon, 0, 0, 0, 0),
    keyword("ECDHE", SSL_kECDHE, kAllButAnon, 0, 0, 0, 0),
    keyword("NULL", 0, 0, SSL_eNULL, 0, 0, 0),
    keyword("RSA", SSL_kRSA, SSL_aRSA, 0, 0, 0, 0),
    keyword("ADH", SSL_kDHE, SSL_aNULL, 0, 0, 0, 0),
    keyword("AECDH", SSL_kECDHE, SSL_aNULL, 0, 0, 0, 0),
    keyword("PSK", SSL_PSK, 0, 0, 0, 0, 0),
    keyword("SRP", SSL_kSRP, 0, 0, 0, 0, 0),
    keyword("3DES", 0, 0, SSL_3DES, 0, 0, 0),
    keyword("RC4", 0, 0, SSL_RC4, 0, 0, 0),
    keyword("RC2", 0, 0, SSL_RC2, 0, 0, 0),
    keyword("IDEA", 0, 0, SSL_IDEA, 0, 0, 0),
    keyword("SEED", 0, 0, SSL_SEED, 0, 0, 0),
    keyword("eNULL", 0, 0, SSL_eNULL, 0, 0, 0),
    keyword("GOST89", 0, 0, SSL_eGOST2814789CNT | SSL_eGOST2814789CNT12 | SSL_MAGMA | SSL_KUZNYECHIK, 0, 0, 0),
    keyword("AES128", 0, 0, SSL_AES128 | SSL_AES128GCM | SSL_AES128CCM | SSL_AES128CCM8, 0, 0, 0),
    keyword("AES256", 0, 0, SSL_AES256 | SSL_AES256GCM | SSL_AES256CCM | SSL_AES256CCM8, 0, 0, 0),
    keyword("AES", 0, 0, 0x3F0C0, 0, 0, 0),
    keyword("AESGCM", 0, 0, SSL_AES128GCM | SSL_AES256GCM, 0, 0, 0),
    keyword("AESCCM", 0, 0, SSL_AES128CCM | SSL_AES256CCM | SSL_AES128CCM8 | SSL_AES256CCM8, 0, 0, 0),
    keyword("AESCCM8", 0, 0, SSL_AES128CCM8 | SSL_AES256CCM8, 0, 0, 0),
    keyword("CAMELLIA128", 0, 0, SSL_CAMELLIA128, 0, 0, 0),
    keyword("CAMELLIA256", 0, 0, SSL_CAMELLIA256, 0, 0, 0),
    keyword("CAMELLIA", 0, 0, SSL_CAMELLIA128 | SSL_CAMELLIA256, 0, 0, 0),
    keyword("CHACHA20", 0, 0, SSL_CHACHA20POLY1305, 0, 0, 0),
    keyword("GOST2012-GOST8912-GOST8912", 0, 0, SSL_eGOST2814789CNT12, 0, 0, 0),
    keyword("ARIA", 0, 0, SSL_ARIA128GCM | SSL_ARIA256GCM, 0, 0, 0),
    keyword("ARIAGCM", 0, 0, SSL_ARIA128GCM | SSL_ARIA256GCM, 0, 0, 0),
    keyword("ARIA128", 0, 0, SSL_ARIA128GCM, 0, 0, 0),
    keyword("ARIA256", 0, 0, SSL_ARIA256GCM, 0, 0, 0),
    keyword("CBC", 0, 0, 0xBDB, 0, 0, 0),
    keyword("MD5", 0, 0, 0, SSL_MD5, 0, 0),
    keyword("SHA1", 0, 0, 0, SSL_SHA1, 0, 0),
    keyword("SHA", 0, 0, 0, SSL_SHA1, 0, 0),
    keyword("GOST94", 0, 0, 0, SSL_GOST94, 0, 0),
    keyword("GOST89MAC", 0, 0, 0, SSL_GOST89MAC | SSL_GOST89MAC12, 0, 0),
    keyword("SHA256", 0, 0, 0, SSL_SHA256, 0, 0),
    keyword("SHA384", 0, 0, 0, SSL_SHA384, 0, 0),
    keyword("GOST12", 0, 0, 0, SSL_GOST12_256, 0, 0),
    keyword("SSLv3", 0, 0, 0, 0, 0x300, 0),
    keyword("TLSv1", 0, 0, 0, 0, 0x301, 0),
    keyword("TLSv1.0", 0, 0, 0, 0, 0x301, 0),
    keyword("TLSv1.2", 0, 0, 0, 0, 0x303, 0),
    keyword("LOW", 0, 0, 0, 0, 0, SSL_LOW),
    keyword("MEDIUM", 0, 0, 0, 0, 0, SSL_MEDIUM),
    keyword("HIGH", 0, 0, 0, 0, 0, SSL_HIGH),
    keyword("FIPS", 0, 0, kAllButNull, 0, 0, SSL_FIPS),
    keyword("EDH-DSS-DES-CBC3-SHA", SSL_kDHE, SSL_aDSS, SSL_3DES, SSL_SHA1, 0, SSL_HIGH | SSL_FIPS),
    keyword("EDH-RSA-DES-CBC3-SHA", SSL_kDHE, SSL_aRSA, SSL_3DES, SSL_SHA1, 0, SSL_HIGH | SSL_FIPS),
};

// The low five bits of a strength word, treated as alternatives of which one shared bit is enough.
// SSL_NOT_DEFAULT is handled apart from them.
constexpr uint32_t kStrengthClasses = 0x1F;

using krvn::ssl::CipherOrder;

// Head and tail have to move before the node's own links are cleared, since both take their new
// value from those links. Removing the sole node leaves both null.
void unlink(CipherOrder *curr, CipherOrder **head, CipherOrder **tail) {
  if (curr == *head) *head = curr->next;
  if (curr == *tail) *tail = curr->prev;
  if (curr->prev != nullptr) curr->prev->next = curr->next;
  if (curr->next != nullptr) curr->next->prev = curr->prev;
  curr->prev = curr->next = nullptr;
}

void to_tail(CipherOrder *curr, CipherOrder **head, CipherOrder **tail) {
  // Besides saving work, this covers the list of one node, where unlink would leave *tail null and
  // the writes below would go through it.
  if (curr == *tail) return;
  unlink(curr, head, tail);
  // next is already null from unlink, as the new tail needs.
  curr->prev = *tail;
  (*tail)->next = curr;
  *tail = curr;
}

// Mirror image of to_tail, with the same early return for the node already in place.
void to_head(CipherOrder *curr, CipherOrder **head, CipherOrder **tail) {
  if (curr == *head) return;
  unlink(curr, head, tail);
  curr->next = *head;
  (*head)->prev = curr;
  *head = curr;
}

// One rule's selection, with the fields it names listed once so that the
// walk over every candidate tests nothing else.
struct Selector {
  uint32_t masks[4];
  // Indices of the nonzero masks, of which the first nfields count. The keyword "RSA" sets masks 0
  // and 1, so fields starts 0, 1 and nfields is 2.
  int fields[4];
  int nfields = 0;
  // Zero means any suite; min_tls and classes use zero the same way.
  uint32_t cipher_id;
  int min_tls;
  uint32_t classes;
  bool not_default;
  int strength_bits;

  Selector(uint32_t id, const uint32_t m[4], int tls, uint32_t strength, int bits)
      : masks{m[0], m[1], m[2], m[3]}, fields{}, cipher_id(id), min_tls(tls), classes(strength & kStrengthClasses),
        not_default((strength & SSL_NOT_DEFAULT) != 0), strength_bits(bits) {
    for (int k = 0; k < 4; ++k)
      if (m[k] != 0) fields[nfields++] = k;
  }

  // Conditions on different fields must all hold, while within one field any shared bit will do.
  bool matches(const CipherOrder *node) const {
    const SSL_CIPHER *cp = node->cipher;
    // A value of 0 is a real selection here, so only a negative one lets the other conditions
    // count.
    if (strength_bits >= 0) return cp->strength_bits == strength_bits;
    if (cipher_id != 0 && cipher_id != cp->id) return false;
    for (int i = 0; i < nfields; ++i)
      if ((node->alg[fields[i]] & masks[fields[i]]) == 0) return false;
    // The version is compared for equality, not as a minimum: "TLSv1" picks suites with 0x301 and
    // passes over those with 0x303.
    if (min_tls != 0 && min_tls != cp->min_tls) return false;
    if (classes != 0 && (cp->algo_strength & classes) == 0) return false;
    return !not_default || (cp->algo_strength & SSL_NOT_DEFAULT) != 0;
  }
};

bool is_separator(char c) { return c == ':' || c == ' ' || c == ';' || c == ','; }

// '=' belongs to a word so that "SECLEVEL=2" is read whole, and '-' so that hyphenated suite names
// are. '+' must stay out because it joins the parts of an item.
bool is_word_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '=';
}

// Stops on the separator without consuming it; the main loop steps over it.
const char *skip_item(const char *l) {
  while (*l != '\0' && !is_separator(*l)) ++l;
  return l;
}

// The word is a slice of the rule string with no terminator of its own, hence the length. It must
// not be empty, because its first character is read. The first entry that matches by either name
// wins.
const SSL_CIPHER *find_word(const SSL_CIPHER *const *ca_list, const char *word, size_t len) {
  // The first letter turns away almost every row before a comparison.
  auto same = [word, len](const char *name) {
    // The final test rejects longer names that merely start with the word: "AES" against "AES128"
    // finds '1' at index 3. It reads within the name because strncmp has already matched len
    // characters.
    return name != nullptr && name[0] == word[0] && strncmp(name, word, len) == 0 && name[len] == '\0';
  };
  for (size_t j = 0; ca_list[j] != nullptr; ++j)
    if (same(ca_list[j]->name) || same(ca_list[j]->stdname)) return ca_list[j];
  return nullptr;
}

// The values an item selects by; parts of a combined item narrow them.
struct Selection {
  uint32_t id = 0;
  uint32_t masks[4] = {0, 0, 0, 0};
  int min_tls = 0;
  // Holds class bits and SSL_NOT_DEFAULT together; narrow intersects the former and accumulates
  // the latter.
  uint32_t strength = 0;

  // False when the entry contradicts what was collected.
  bool narrow(const SSL_CIPHER *e) {
    // Same order as CipherOrder::alg, so index k means the same field here, in Selector and in the
    // node.
    const uint32_t fields[4] = {e->algorithm_mkey, e->algorithm_auth, e->algorithm_enc, e->algorithm_mac};
    for (int k = 0; k < 4; ++k) {
      if (fields[k] == 0) continue;
      // The first part to name a field sets it and later ones intersect. "AES128+AESGCM" leaves
      // only SSL_AES128GCM. An empty result must be refused, because a zero mask would otherwise
      // read as no condition and select too much.
      masks[k] = masks[k] == 0 ? fields[k] : masks[k] & fields[k];
      if (masks[k] == 0) return false;
    }
    uint32_t classes = e->algo_strength & kStrengthClasses;
    if (classes != 0) {
      if ((strength & kStrengthClasses) == 0) {
        strength = classes;
      } else {
        // The added flag keeps an SSL_NOT_DEFAULT set by an earlier part from being lost.
        // "HIGH+MEDIUM" leaves no class bit and is refused just below.
        strength &= classes | SSL_NOT_DEFAULT;
        if ((strength & kStrengthClasses) == 0) return false;
      }
    }
    strength |= e->algo_strength & SSL_NOT_DEFAULT;
    // A real suite is pinned by its id, so its min_tls is not collected.
    if (e->valid) {
      id = e->id;
      return true;
    }
    // A keyword after a suite name drops the id, and the item then selects by the intersected
    // masks instead.
    id = 0;
    if (e->min_tls != 0) {
      if (min_tls != 0 && min_tls != e->min_tls) return false;
      min_tls = e->min_tls;
    }
    return true;
  }
};

// '@' words; level digits past 5 and anything else are refused.
int special_command(const char *word, size_t len, CipherOrder **head, CipherOrder **tail, CERT *c) {
  if (len == 8 && strncmp(word, "STRENGTH", 8) == 0) return krvn::ssl::cipher_strength_sort(head, tail);
  // The prefix is nine characters, so a length of 10 allows exactly one digit, at word[9].
  // "SECLEVEL=12" has length 11 and is refused.
  if (len == 10 && strncmp(word, "SECLEVEL=", 9) == 0) {
    int level = word[9] - '0';
    if (level >= 0 && level <= 5) {
      // Without a CERT the command is still accepted but has no effect.
      if (c != nullptr) c->sec_level = level;
      return 1;
    }
  }
  KRVN_RAISE_FOR("ssl_cipher_process_rulestr", ERR_LIB_SSL, SSL_R_INVALID_COMMAND);
  return 0;
}

}  // namespace

namespace krvn::ssl {

const SSL_CIPHER *cipher_keywords() { return kKeywords; }

// Copies the four bit fields into the index order that rules use for their masks.
CipherOrder cipher_order_node(const SSL_CIPHER *c) {
  return CipherOrder{
      c, 0, nullptr, nullptr, {c->algorithm_mkey, c->algorithm_auth, c->algorithm_enc, c->algorithm_mac}};
}

// Works on local copies of head and tail that are written back at the end, so any exit added to
// the walk must still reach those writes.
void ssl_cipher_apply_rule(uint32_t cipher_id, uint32_t alg_mkey, uint32_t alg_auth, uint32_t alg_enc,
                           uint32_t alg_mac, int min_tls, uint32_t algo_strength, int rule, int strength_bits,
                           CipherOrder **head_p, CipherOrder **tail_p) {
  const uint32_t masks[4] = {alg_mkey, alg_auth, alg_enc, alg_mac};
  const Selector sel(cipher_id, masks, min_tls, algo_strength, strength_bits);
  CipherOrder *head = *head_p;
  CipherOrder *tail = *tail_p;
  // Deleting walks backwards so that deleted suites gather at the head in
  // their old relative order, which a later add then restores.
  const bool reverse = rule == CIPHER_DEL || rule == CIPHER_BUMP;
  CipherOrder *next = reverse ? tail : head;
  // Fixed before anything moves, so that nodes sent to the far end are not met again. Reordering A
  // and C in A B C gives B C A, then B A C, and stops there because C was the last node at the
  // start.
  CipherOrder *const last = reverse ? head : tail;
  // Adding touches only inactive suites, killing any, the rest only active
  // ones: the state is tested before the selection, which costs more.
  const int touches = rule == CIPHER_ADD ? 0 : 1;
  const bool any_state = rule == CIPHER_KILL;
  // Null differs from last in any nonempty list, so a single node is still visited. In an empty
  // list both are null and the walk ends at once.
  CipherOrder *curr = nullptr;
  while (curr != last && next != nullptr) {
    curr = next;
    // Read before the move, which clears or rewrites the links of curr.
    next = reverse ? curr->prev : curr->next;
    // An add skips suites that are already active, so they keep their place: in "AES:ALL" the
    // second item leaves the AES suites in front.
    if (!any_state && curr->active != touches) continue;
    if (!sel.matches(curr)) continue;
    switch (rule) {
      case CIPHER_ADD:
        to_tail(curr, &head, &tail);
        curr->active = 1;
        break;
      case CIPHER_ORD:
        to_tail(curr, &head, &tail);
        break;
      case CIPHER_DEL:
        // Deleting A and C from A B C moves C first, giving C A B, then A, giving A C B.
        to_head(curr, &head, &tail);
        curr->active = 0;
        break;
      case CIPHER_BUMP:
        // Moves the suites to the front but leaves them active, with their relative order kept by
        // the backward walk.
        to_head(curr, &head, &tail);
        break;
      case CIPHER_KILL:
        // The node leaves the list for good: later rules walk only linked nodes, so no later add
        // can bring the suite back.
        unlink(curr, &head, &tail);
        curr->active = 0;
        break;
      default:
        break;
    }
  }
  *head_p = head;
  *tail_p = tail;
}

// Moves one strength after another to the tail, strongest first. With A at 128, B at 256 and C at
// 128, the 256 pass gives A C B and the 128 pass gives B A C, so equal strengths keep their order.
int cipher_strength_sort(CipherOrder **head_p, CipherOrder **tail_p) {
  int max_strength_bits = 0;
  for (CipherOrder *curr = *head_p; curr != nullptr; curr = curr->next)
    if (curr->active && curr->cipher->strength_bits > max_strength_bits)
      max_strength_bits = curr->cipher->strength_bits;
  // One counter for each value from 0 to the maximum, which means at least one even with no active
  // suite. The strength_bits of active suites serve as indices and must not be negative.
  auto *counts = static_cast<int *>(KRVN_zalloc(sizeof(int) * (static_cast<size_t>(max_strength_bits) + 1)));
  // Nothing has moved yet, so a failed allocation leaves the list as it was.
  if (counts == nullptr) return 0;
  for (CipherOrder *curr = *head_p; curr != nullptr; curr = curr->next)
    if (curr->active) ++counts[curr->cipher->strength_bits];
  // The counts serve only to skip walks for strengths that no active suite has.
  for (int i = max_strength_bits; i >= 0; --i)
    if (counts[i] > 0) ssl_cipher_apply_rule(0, 0, 0, 0, 0, 0, 0, CIPHER_ORD, i, head_p, tail_p);
  KRVN_free(counts);
  return 1;
}

// Applies each item to the list as soon as it is read, so a result of 0 does not undo the items
// before it.
int ssl_cipher_process_rulestr(const char *rule_str, CipherOrder **head_p, CipherOrder **tail_p,
                               const SSL_CIPHER *const *ca_list, CERT *c) {
  // Drops to 0 when an '@' command fails, yet reading goes on and later items still take effect.
  int retval = 1;
  const char *l = rule_str;
  while (*l != '\0') {
    char ch = *l;
    if (is_separator(ch)) {
      ++l;
      continue;
    }
    int rule = CIPHER_ADD;
    if (ch == '!') rule = CIPHER_KILL;
    else if (ch == '-') rule = CIPHER_DEL;
    else if (ch == '+') rule = CIPHER_ORD;
    else if (ch == '@') rule = CIPHER_SPECIAL;
    if (rule != CIPHER_ADD) ++l;

    // Fresh for each item, so conditions carry over only between parts joined by '+'.
    Selection sel;
    bool found = true;
    for (;;) {
      const char *word = l;
      while (is_word_char(*l)) ++l;
      size_t len = static_cast<size_t>(l - word);
      // Reached by a lone prefix such as "!", a trailing '+' as in "RSA+", or a character that
      // cannot start a word. Unlike a bad '@' command, this ends the reading at once.
      KRVN_RAISE_FOR_RETURN_IF(len == 0, "ssl_cipher_process_rulestr", ERR_LIB_SSL, SSL_R_INVALID_COMMAND, 0);
      if (rule == CIPHER_SPECIAL) {
        if (!special_command(word, len, head_p, tail_p, c)) retval = 0;
        // The command has already done its work, so this only steers past the rule call below.
        found = false;
        break;
      }
      bool combined = *l == '+';
      if (combined) ++l;
      const SSL_CIPHER *entry = find_word(ca_list, word, len);
      // An unknown word or a contradiction drops the whole item without an error, and retval stays
      // as it was.
      if (entry == nullptr || !sel.narrow(entry)) {
        found = false;
        break;
      }
      if (!combined) break;
    }
    if (!found) {
      // Parts may remain unread: in "FOO+RSA:AES" with FOO unknown, l stands at "RSA" and has to
      // reach the ':' so that "RSA" is not taken as an item of its own.
      l = skip_item(l);
      continue;
    }
    // The -1 turns off selection by strength_bits, so the collected id, masks, version and classes
    // decide.
    ssl_cipher_apply_rule(sel.id, sel.masks[0], sel.masks[1], sel.masks[2], sel.masks[3], sel.min_tls,
                          sel.strength, rule, -1, head_p, tail_p);
  }
  return retval;
}

}  // namespace krvn::ssl
