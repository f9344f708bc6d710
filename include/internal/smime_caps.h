// The S/MIME capabilities a new signer announces, which both message
// formats write.
#ifndef QUORIX_INTERNAL_SMIME_CAPS_H
#define QUORIX_INTERNAL_SMIME_CAPS_H

extern "C" {

// One capability: the algorithm's object-table number and its key size in
// bits, 0 for an algorithm without one.
struct KrvnSmimeCap {
  int nid;
  int key_bits;
};

constexpr int KRVN_SMIME_CAPS_MAX = 12;

// The standard list, strongest first, without the algorithms the legacy
// table does not know; the number of entries written to out (room for
// KRVN_SMIME_CAPS_MAX).
int krvn_smime_standard_caps(KrvnSmimeCap *out);

}

#endif
