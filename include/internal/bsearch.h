// Binary search over a sorted array of fixed-size elements, with the
// options the stack's finds and the method store need.
#ifndef QUORIX_INTERNAL_BSEARCH_H
#define QUORIX_INTERNAL_BSEARCH_H

#include <cstdint>

// Without a match, return the element where the search ended instead of null.
#define KRVN_BSEARCH_VALUE_ON_NOMATCH 0x01
// With a match, return the first (lowest-addressed) of the equal elements.
#define KRVN_BSEARCH_FIRST_VALUE_ON_MATCH 0x02

extern "C" {
// `cmp` gets (key, element) and is called through the native-or-68k bridge.
const void *krvn_bsearch(const void *key, const void *base, int num, int size,
                         int (*cmp)(const void *, const void *), int flags);
}

#endif
