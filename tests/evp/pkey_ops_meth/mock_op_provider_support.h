// Two test providers, "opprov-a" and "opprov-b", each offering one
// algorithm of every operation method kind: the signature "MOCK-SIG"
// (alias "MOCK-SIG-ALIAS"), the asymmetric cipher "MOCK-CIPHER", the key
// exchange "MOCK-EXCH" and the key encapsulation "MOCK-KEM". Every table
// has the parameter lists, which record what they were asked with.
#ifndef QUORIX_TESTS_EVP_PKEY_OPS_METH_MOCK_OP_PROVIDER_SUPPORT_H
#define QUORIX_TESTS_EVP_PKEY_OPS_METH_MOCK_OP_PROVIDER_SUPPORT_H

#include "include/korvane/core.h"
#include "include/korvane/params.h"

namespace opmock {

// What the last parameter-list call received.
struct ListCall {
  void *state;
  void *provctx;
};
extern ListCall last_list_call;

// The lists the tables answer.
extern const KRVN_PARAM kGettable[];
extern const KRVN_PARAM kSettable[];

// Loads both providers once.
void load();

}  // namespace opmock

#endif
