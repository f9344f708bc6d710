/*
 * Defines the ASN.1 items that tests decode, each one built to exercise a particular path of the
 * template codec. Record structs and template tables describe the fields, the item macros near the
 * end turn them into accessor functions, and dec_item finds an accessor by its name. Two items
 * also leave a trace in global variables: the LOGGED callback appends the operations it is asked
 * about and can refuse one, and the EXT decoder stores the property query it was given. A test
 * must reset those globals itself before a run.
 */
#include "dec_items.h"

#include <cstddef>
#include <cstring>

#include "include/korvane/objects.h"

// Filled by logged_cb in the order of the calls. Nothing here empties it, so entries pile up until
// a test clears it.
std::vector<int> dec_logged_ops;
// Holds the pointer that ext_d2i received, not a copy, so it may be read only while the caller's
// string still exists.
const char *dec_ext_propq = nullptr;
// The operation that logged_cb answers with failure. The default of -1 is meant to match no
// operation, so decoding goes through.
int dec_logged_refuse = -1;

extern "C" {
// Declaring the accessors here gives them C linkage, which their definitions below keep although
// they stand outside this block. DT_OTHER must also be known before whole_tt names it.
KRVN_DECLARE_ASN1_ITEM(EXPL);
KRVN_DECLARE_ASN1_ITEM(PLAIN);
KRVN_DECLARE_ASN1_ITEM(BROKEN);
KRVN_DECLARE_ASN1_ITEM(FLAG);
KRVN_DECLARE_ASN1_ITEM(SETS);
KRVN_DECLARE_ASN1_ITEM(ALG);
KRVN_DECLARE_ASN1_ITEM(WHOLE);
KRVN_DECLARE_ASN1_ITEM(DT_OTHER);
KRVN_DECLARE_ASN1_ITEM(ITEMTAG);
KRVN_DECLARE_ASN1_ITEM(TAGGEDCHOICE);
KRVN_DECLARE_ASN1_ITEM(TAGGEDMSTRING);
KRVN_DECLARE_ASN1_ITEM(TAGGEDANY);
KRVN_DECLARE_ASN1_ITEM(OPTANY);
KRVN_DECLARE_ASN1_ITEM(EXPANY);
KRVN_DECLARE_ASN1_ITEM(LASTANY);
KRVN_DECLARE_ASN1_ITEM(EMBEDSTR);
}

namespace {

// The first template argument is a set of flags and the second is the tag number. 0x89 is 0x80 for
// the context class, 0x08 for an implicit tag and 0x01 for optional, so a and b are optional
// fields with the tags [0] and [1]. The flag field has neither and must be present.
const ASN1_TEMPLATE pair_tt[] = {
    KRVN_ASN1_TT(0x89, 0, DecPair, a, ASN1_INTEGER),
    KRVN_ASN1_TT(0x89, 1, DecPair, b, ASN1_INTEGER),
    KRVN_ASN1_TT(0, 0, DecPair, flag, ASN1_BOOLEAN),
};

// The three alternatives start with different tags, which is how the decoder picks one: a plain
// INTEGER, [0] implicit, or [1] explicit around a whole PAIR (0x90 is 0x80 with 0x10 for an
// explicit tag).
const ASN1_TEMPLATE choice_tt[] = {
    KRVN_ASN1_TT(0, 0, DecChoice, d.i, ASN1_INTEGER),
    KRVN_ASN1_TT(0x88, 0, DecChoice, d.os, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(0x90, 1, DecChoice, d.pair, PAIR),
};

// Here every alternative has a context tag, so the universal tags of the underlying types never
// show in the encoding.
const ASN1_TEMPLATE tagchoice_tt[] = {
    KRVN_ASN1_TT(0x88, 0, DecTagChoice, d.os, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(0x88, 1, DecTagChoice, d.i, ASN1_INTEGER),
};

// An optional choice followed by a required BOOLEAN. A BOOLEAN tag matches none of the
// alternatives of CHOICE, so the decoder can tell that the choice is absent and go on to n.
struct DecHolder {
  DecChoice *c;
  ASN1_BOOLEAN n;
};
const ASN1_TEMPLATE holder_tt[] = {
    KRVN_ASN1_TT(0x1, 0, DecHolder, c, CHOICE),
    KRVN_ASN1_TT(0, 0, DecHolder, n, ASN1_BOOLEAN),
};

// 0x1000 marks a field stored by value inside DecEmbed instead of behind a pointer, so the codec
// must set it up and clear it in place. For alt the optional bit is added, which makes 0x1001; an
// absent alt cannot be shown by a null pointer.
const ASN1_TEMPLATE embed_tt[] = {
    KRVN_ASN1_TT(0x1000, 0, DecEmbed, serial, ASN1_INTEGER),
    KRVN_ASN1_TT(0x1000, 0, DecEmbed, pair, PAIR),
    KRVN_ASN1_TT(0x1001, 0, DecEmbed, alt, TAGCHOICE),
    KRVN_ASN1_TT(0, 0, DecEmbed, flag, ASN1_BOOLEAN),
};

struct DecExpl {
  ASN1_INTEGER *v;
  ASN1_OCTET_STRING *os;
};
// Explicit tags add an outer header around the complete inner element. The second field is
// optional as well (0x91).
const ASN1_TEMPLATE expl_tt[] = {
    KRVN_ASN1_TT(0x90, 0, DecExpl, v, ASN1_INTEGER),
    KRVN_ASN1_TT(0x91, 1, DecExpl, os, ASN1_OCTET_STRING),
};

struct DecOne {
  ASN1_INTEGER *n;
};
// One field shared by PLAIN and BROKEN. The two items differ only in the aux record below, so any
// difference in their behaviour comes from its flag.
const ASN1_TEMPLATE one_tt[] = {KRVN_ASN1_TT(0, 0, DecOne, n, ASN1_INTEGER)};
const ASN1_AUX broken_aux = {nullptr, ASN1_AFLG_BROKEN, 0, 0, nullptr, 0, nullptr};

struct DecFlag {
  ASN1_BOOLEAN flag;
};
// A lone BOOLEAN, which is held directly in the record as a value and not as a pointer.
const ASN1_TEMPLATE flag_tt[] = {KRVN_ASN1_TT(0, 0, DecFlag, flag, ASN1_BOOLEAN)};

struct DecSets {
  KORVANE_STACK *set;
  KORVANE_STACK *seq;
};
// 0x2 makes the field a SET OF, and 0x8D is an optional SEQUENCE OF under the implicit tag [2]:
// 0x80 + 0x08 + 0x04 + 0x01. Both are held as stacks of element pointers.
const ASN1_TEMPLATE sets_tt[] = {
    KRVN_ASN1_TT(0x2, 0, DecSets, set, ASN1_INTEGER),
    KRVN_ASN1_TT(0x8D, 2, DecSets, seq, ASN1_OCTET_STRING),
};

// AlgorithmIdentifier-like: rsaEncryption takes a NULL, anything else an
// optional ANY.
struct DecAlg {
  ASN1_OBJECT *algorithm;
  ASN1_VALUE *parameter;
};
// Each row pairs a selector value with the template used for it. An algorithm found in no row
// falls back to alg_default_tt.
const ASN1_ADB_TABLE alg_rows[] = {
    {NID_rsaEncryption, KRVN_ASN1_TT(0, 0, DecAlg, parameter, ASN1_NULL)},
};
const ASN1_TEMPLATE alg_default_tt = KRVN_ASN1_TT(0x1, 0, DecAlg, parameter, ASN1_ANY);
// The offset tells the codec where the selecting object lies in the record, and the 1 is the
// number of rows. It must be changed together with alg_rows.
const ASN1_ADB alg_adb = {0,       static_cast<uint32_t>(offsetof(DecAlg, algorithm)),
                          nullptr, alg_rows,
                          1,       &alg_default_tt,
                          nullptr};
// The template macro expects an accessor that returns an item, so the table is passed off as one.
// The 0x100 flag in alg_tt tells the codec to treat the pointer as a table again; without that
// flag it would be read as an ordinary item.
extern "C" const ASN1_ITEM *alg_adb_it(void) {
  return reinterpret_cast<const ASN1_ITEM *>(&alg_adb);
}
// The algorithm has to come first: its decoded value selects the template for the parameter that
// follows.
const ASN1_TEMPLATE alg_tt[] = {
    KRVN_ASN1_TT(0, 0, DecAlg, algorithm, ASN1_OBJECT),
    KRVN_ASN1_TT(0x100, 0, DecAlg, parameter, alg_adb),
};

// Logs the operation before answering, so a refused operation appears in the log too. A result of
// 0 makes the codec treat the step as failed.
int logged_cb(int op, ASN1_VALUE **, const ASN1_ITEM *, void *) {
  dec_logged_ops.push_back(op);
  return op == dec_logged_refuse ? 0 : 1;
}
// ASN1_AFLG_ENCODING asks the codec to keep the original encoding, and the offset says where in
// DecLogged it is stored. The flag and the offset belong together.
const ASN1_AUX logged_aux = {nullptr, ASN1_AFLG_ENCODING, 0, 0, logged_cb,
                             static_cast<int32_t>(offsetof(DecLogged, enc)), nullptr};
const ASN1_TEMPLATE logged_tt[] = {KRVN_ASN1_TT(0, 0, DecLogged, n, ASN1_INTEGER)};

// The type contains itself, so input can nest as deeply as it likes and reach the decoder's depth
// limit. Because inner is optional, the recursion can end, and because leaf is optional too, the
// smallest value is an empty SEQUENCE.
const ASN1_TEMPLATE nest_tt[] = {
    KRVN_ASN1_TT(0x1, 0, DecNest, inner, NEST),
    KRVN_ASN1_TT(0x1, 0, DecNest, leaf, ASN1_INTEGER),
};

struct DecWhole {
  ASN1_STRING *seq;
  ASN1_STRING *other;
};
// The first field takes a SEQUENCE undecoded, with its bytes kept in a string. The second is
// optional and uses the DT_OTHER item, defined below with the type V_ASN1_OTHER.
const ASN1_TEMPLATE whole_tt[] = {
    KRVN_ASN1_TT(0, 0, DecWhole, seq, ASN1_SEQUENCE),
    KRVN_ASN1_TT(0x1, 0, DecWhole, other, DT_OTHER),
};

// Fields whose tagging or optionality their items cannot carry.
struct DecBad {
  ASN1_VALUE *v;
  ASN1_INTEGER *n;
};
const ASN1_TEMPLATE itemtag_tt[] = {KRVN_ASN1_TT(0x88, 0, DecBad, v, ASN1_SEQUENCE_ANY)};
// A choice has no tag of its own that an implicit tag could replace, and the same holds for the
// multi-string and ANY fields in the next two tables.
const ASN1_TEMPLATE taggedchoice_tt[] = {KRVN_ASN1_TT(0x88, 0, DecBad, v, CHOICE)};
const ASN1_TEMPLATE taggedmstring_tt[] = {KRVN_ASN1_TT(0x88, 0, DecBad, v, DIRECTORYSTRING)};
const ASN1_TEMPLATE taggedany_tt[] = {KRVN_ASN1_TT(0x88, 0, DecBad, v, ASN1_ANY)};
// An optional ANY matches whatever element comes next, so it cannot be recognised as absent while
// the required INTEGER still follows.
const ASN1_TEMPLATE optany_tt[] = {
    KRVN_ASN1_TT(0x1, 0, DecBad, v, ASN1_ANY),
    KRVN_ASN1_TT(0, 0, DecBad, n, ASN1_INTEGER),
};
// The explicit [0] around the ANY removes that ambiguity: if the outer tag is not there, the field
// is absent and the INTEGER is read.
const ASN1_TEMPLATE expany_tt[] = {
    KRVN_ASN1_TT(0x91, 0, DecBad, v, ASN1_ANY),
    KRVN_ASN1_TT(0, 0, DecBad, n, ASN1_INTEGER),
};
// At the end of the SEQUENCE the optional ANY is absent exactly when no bytes are left.
const ASN1_TEMPLATE lastany_tt[] = {
    KRVN_ASN1_TT(0, 0, DecBad, n, ASN1_INTEGER),
    KRVN_ASN1_TT(0x1, 0, DecBad, v, ASN1_ANY),
};

// A string kept inside its parent record rather than behind a pointer.
struct DecEmbedStr {
  ASN1_OCTET_STRING os;
};
const ASN1_TEMPLATE embedstr_tt[] = {KRVN_ASN1_TT(0x1000, 0, DecEmbedStr, os, ASN1_OCTET_STRING)};

// An extern type over PAIR, the way the certificate-name type reads itself
// through the codec's entry.
int ext_new(ASN1_VALUE **pval, const ASN1_ITEM *) { return ASN1_item_ex_new(pval, PAIR_it()); }
// Creating and freeing must both go through PAIR, since the record that ext_new allocates is a
// DecPair.
void ext_free(ASN1_VALUE **pval, const ASN1_ITEM *) { ASN1_item_ex_free(pval, PAIR_it()); }
// Notes the property query and passes everything else on to PAIR, including the tag, class,
// optional flag and tag cache. Those must not be dropped, as the item may stand in a tagged or
// optional field. The library context is not used.
int ext_d2i(ASN1_VALUE **pval, const unsigned char **in, long len, const ASN1_ITEM *, int tag,
            int aclass, char opt, ASN1_TLC *ctx, KRVN_LIB_CTX *, const char *propq) {
  dec_ext_propq = propq;
  return ASN1_item_ex_d2i(pval, in, len, PAIR_it(), tag, aclass, opt, ctx);
}
// Passes the tag and class on as well, so that a tagged field is written in the form that ext_d2i
// reads.
int ext_i2d(const ASN1_VALUE **pval, unsigned char **out, const ASN1_ITEM *, int tag, int aclass) {
  return ASN1_item_ex_i2d(pval, out, PAIR_it(), tag, aclass);
}
// The entries are positional, so the nulls must stay: they mark the hooks that this type does not
// provide. The decoder is in the last place, the slot whose signature also takes the library
// context and property query.
const ASN1_EXTERN_FUNCS ext_funcs = {nullptr, ext_new, ext_free, nullptr, nullptr,
                                     ext_i2d, nullptr, nullptr, ext_d2i};

}  // namespace

// The item definitions stand outside the unnamed namespace so that other files can link to the
// accessors. The templates and aux records they refer to remain private to this file. PLAIN and
// BROKEN share one_tt, and all the DecBad items differ only in their template table.
KRVN_ASN1_EXTERN_ITEM(EXT, &ext_funcs)
KRVN_ASN1_SEQUENCE_ITEM(PAIR, DecPair, pair_tt, nullptr)
KRVN_ASN1_CHOICE_ITEM(CHOICE, DecChoice, type, choice_tt, nullptr)
KRVN_ASN1_CHOICE_ITEM(TAGCHOICE, DecTagChoice, type, tagchoice_tt, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(HOLDER, DecHolder, holder_tt, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(EMBED, DecEmbed, embed_tt, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(EXPL, DecExpl, expl_tt, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(PLAIN, DecOne, one_tt, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(BROKEN, DecOne, one_tt, &broken_aux)
KRVN_ASN1_SEQUENCE_ITEM(FLAG, DecFlag, flag_tt, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(SETS, DecSets, sets_tt, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(ALG, DecAlg, alg_tt, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(LOGGED, DecLogged, logged_tt, &logged_aux)
KRVN_ASN1_SEQUENCE_ITEM(NEST, DecNest, nest_tt, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(WHOLE, DecWhole, whole_tt, nullptr)
KRVN_ASN1_PRIMITIVE_ITEM(DT_OTHER, V_ASN1_OTHER, 0)
KRVN_ASN1_SEQUENCE_ITEM(ITEMTAG, DecBad, itemtag_tt, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(TAGGEDCHOICE, DecBad, taggedchoice_tt, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(TAGGEDMSTRING, DecBad, taggedmstring_tt, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(TAGGEDANY, DecBad, taggedany_tt, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(OPTANY, DecBad, optany_tt, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(EXPANY, DecBad, expany_tt, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(LASTANY, DecBad, lastany_tt, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(EMBEDSTR, DecEmbedStr, embedstr_tt, nullptr)

const ASN1_ITEM *dec_item(const std::string &name) {
  // Includes the library's own primitive types beside the items defined above, so a test can name
  // either kind in the same way. A new item needs a row here before it can be found by name.
  static const struct {
    const char *name;
    ASN1_ITEM_EXP *get;
  } kItems[] = {
      {"PAIR", PAIR_it},
      {"CHOICE", CHOICE_it},
      {"TAGCHOICE", TAGCHOICE_it},
      {"HOLDER", HOLDER_it},
      {"EMBED", EMBED_it},
      {"EXPL", EXPL_it},
      {"PLAIN", PLAIN_it},
      {"BROKEN", BROKEN_it},
      {"FLAG", FLAG_it},
      {"SETS", SETS_it},
      {"ALG", ALG_it},
      {"LOGGED", LOGGED_it},
      {"NEST", NEST_it},
      {"EXT", EXT_it},
      {"WHOLE", WHOLE_it},
      {"DT_OTHER", DT_OTHER_it},
      {"ITEMTAG", ITEMTAG_it},
      {"TAGGEDCHOICE", TAGGEDCHOICE_it},
      {"TAGGEDMSTRING", TAGGEDMSTRING_it},
      {"TAGGEDANY", TAGGEDANY_it},
      {"OPTANY", OPTANY_it},
      {"EXPANY", EXPANY_it},
      {"LASTANY", LASTANY_it},
      {"EMBEDSTR", EMBEDSTR_it},
      {"ASN1_INTEGER", ASN1_INTEGER_it},
      {"ASN1_ENUMERATED", ASN1_ENUMERATED_it},
      {"ASN1_BIT_STRING", ASN1_BIT_STRING_it},
      {"ASN1_OCTET_STRING", ASN1_OCTET_STRING_it},
      {"ASN1_NULL", ASN1_NULL_it},
      {"ASN1_OBJECT", ASN1_OBJECT_it},
      {"ASN1_UTCTIME", ASN1_UTCTIME_it},
      {"ASN1_GENERALIZEDTIME", ASN1_GENERALIZEDTIME_it},
      {"ASN1_BMPSTRING", ASN1_BMPSTRING_it},
      {"ASN1_UNIVERSALSTRING", ASN1_UNIVERSALSTRING_it},
      {"ASN1_UTF8STRING", ASN1_UTF8STRING_it},
      {"ASN1_ANY", ASN1_ANY_it},
      {"ASN1_SEQUENCE", ASN1_SEQUENCE_it},
      {"ASN1_SEQUENCE_ANY", ASN1_SEQUENCE_ANY_it},
      {"DIRECTORYSTRING", DIRECTORYSTRING_it},
  };
  // The accessor is called only for the matching row. Names must match exactly, and an unknown one
  // gives null, which the caller has to check before decoding.
  for (const auto &row : kItems)
    if (name == row.name) return row.get();
  return nullptr;
}
