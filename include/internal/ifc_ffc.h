// What integer-factorisation and finite-field keys share: the security
// strength of a modulus size.
#ifndef QUORIX_INTERNAL_IFC_FFC_H
#define QUORIX_INTERNAL_IFC_FFC_H

#include <cstdint>

extern "C" {

// The security strength in bits of an RSA modulus or a finite-field group
// of n bits, exact to the bit: integer fixed point, no floating point.
uint16_t krvn_ifc_ffc_compute_security_bits(int n);

}

#endif
