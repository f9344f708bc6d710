// Scalar multiplication: the constant-time signed comb over the base
// point's table for secret scalars, and the variable-time double-scalar
// product over signed windows for verification.
#include <cstring>

#include "crypto/ec/curve448/point.h"
#include "include/internal/cleanse.h"
#include "include/internal/constant_time.h"

namespace krvn::curve448 {

namespace {

// (2^450 - 1) mod q: with it, every bit of (s + adjustment)/2 stands for a
// digit -1 or +1 over the comb's 450 positions.
constexpr curve448_scalar precomputed_scalarmul_adjustment = {
    {0x4a7bb0cf, 0xc873d6d5, 0x23a70aad, 0xe933d8d7, 0x129c96fd, 0xbb124b65, 0x335dc163, 0x00000008}};

// Every entry is read; the wanted one is kept by a mask that is all ones
// only at its index.
void precomp_lookup(precomp_point &out, const precomp_point *comb, uint32_t index) {
  // The entry is built up by OR, so it has to start from zero.
  std::memset(&out, 0, sizeof out);
  for (uint32_t k = 0; k < COMB_ENTRIES; k++) {
    const mask_t hit = ct::barrier(ct::eq<uint32_t>(k, index));
    for (int i = 0; i < GF_LIMBS; i++) {
      out.a.limb[i] |= comb[k].a.limb[i] & hit;
      out.b.limb[i] |= comb[k].b.limb[i] & hit;
      out.c.limb[i] |= comb[k].c.limb[i] & hit;
    }
  }
}

}  // namespace

void curve448_precomputed_scalarmul(curve448_point &out, const precomp_point *table, const curve448_scalar &s) {
  curve448_scalar s1;
  // If s1 = (s + 2^450 - 1)/2, reading each bit b as the digit 2b - 1 sums to 2 * s1 - (2^450 - 1)
  // = s modulo q.
  curve448_scalar_add(s1, s, precomputed_scalarmul_adjustment);
  curve448_scalar_halve(s1, s1);

  precomp_point entry;
  for (int i = COMB_SPACING; i > 0; i--) {
    for (int j = 0; j < COMB_COUNT; j++) {
      uint32_t tab = 0;
      for (int k = 0; k < COMB_TEETH; k++) {
        const int bit = (i - 1) + COMB_SPACING * (k + COMB_TEETH * j);
        // The comb spans 450 positions but s1 stays below 2^446. The highest four read as 0, that
        // is digit -1, and the test also keeps the index inside the fourteen limbs.
        if (bit < SCALAR_BITS) tab |= ((s1.limb[bit / 32] >> (bit % 32)) & 1) << k;
      }
      // A top digit of -1 takes the negated entry of the flipped teeth.
      const mask_t invert = (tab >> (COMB_TEETH - 1)) - 1;
      // With teeth 01101 the top digit is -1: invert is all ones and the flipped low bits give
      // index 2. Negating entry 2 then restores the digits of 01101.
      tab = (tab ^ invert) & (COMB_ENTRIES - 1);

      precomp_lookup(entry, table + j * COMB_ENTRIES, tab);
      // Negating an entry means swapping a and b and negating c. Both run for every digit and act
      // by mask, so the sign does not show in the timing.
      gf_cond_swap(entry.a, entry.b, invert);
      gf_cond_neg(entry.c, invert);

      // The first entry is loaded rather than added to the identity; the condition depends on loop
      // counters only, not on the scalar.
      if (i == COMB_SPACING && j == 0) {
        precomp_to_pt(out, entry);
      } else {
        // t can be skipped before a doubling, but not in the last round, where the caller receives
        // the point.
        add_precomp_to_pt(out, entry, j == COMB_COUNT - 1 && i != 1);
      }
    }
    // The next step is an addition, which reads t, so this doubling has to compute it.
    if (i != 1) point_double_internal(out, out, false);
  }
  cleanse_object(&entry);
  curve448_scalar_destroy(s1);
}

int recode_wnaf(wnaf_step *list, const curve448_scalar &s, int w) {
  // The list is filled from its end, because digits are found lowest power first but are wanted
  // highest first.
  const int room = wnaf_room(w);
  int position = room - 1;
  list[position].power = -1;
  list[position].addend = 0;
  position--;

  const uint32_t window = (1u << (w + 1)) - 1;
  // current holds the 16 bits being recoded, the next 16 above them and any carry. A digit
  // starting at bit 15 thus still sees enough higher bits to choose its sign.
  uint64_t current = s.limb[0] & 0xFFFF;
  // Scalar words run out at r = 27; the two further rounds work off what is left and the final
  // carry.
  for (int r = 1; r <= 29; r++) {
    if (r <= 27) current += static_cast<uint64_t>((s.limb[r / 2] >> (16 * (r % 2))) & 0xFFFF) << 16;
    while (current & 0xFFFF) {
      const uint32_t low = static_cast<uint32_t>(current);
      const int pos = __builtin_ctz(low);
      const uint32_t odd = low >> pos;
      int32_t delta = static_cast<int32_t>(odd & window);
      // With w = 3, 29 is 11101 in binary: the low four bits give 13, bit 4 is set, so the digit
      // is 13 - 16 = -3. Taking it off leaves 32, a digit 1 at power 5, and 32 - 3 = 29.
      if (odd & (1u << (w + 1))) delta -= static_cast<int32_t>(1u << (w + 1));
      current -= static_cast<uint64_t>(static_cast<int64_t>(delta) * (int64_t{1} << pos));
      list[position].power = pos + 16 * (r - 1);
      list[position].addend = delta;
      position--;
    }
    current >>= 16;
  }
  const int steps = room - 2 - position;
  // Moves the digits and the end marker to the front; the count of steps leaves the marker out.
  std::memmove(list, list + position + 1, sizeof(wnaf_step) * (steps + 1));
  return steps;
}

namespace {

// Digits are odd, so halving the magnitude gives the table index: 5 and -5 both pick entry 2,
// which is 5 times the point, added or subtracted. A digit of 0 must not come here.
void add_window(curve448_point &out, const precomp_point *table, int32_t addend, bool skip_t) {
  if (addend > 0) {
    add_precomp_to_pt(out, table[addend >> 1], skip_t);
  } else {
    sub_precomp_from_pt(out, table[(-addend) >> 1], skip_t);
  }
}

void add_window_z(curve448_point &out, const precomp_point_z *table, int32_t addend, bool skip_t) {
  if (addend > 0) {
    add_precomp_z_to_pt(out, table[addend >> 1], skip_t);
  } else {
    sub_precomp_z_from_pt(out, table[(-addend) >> 1], skip_t);
  }
}

}  // namespace

void curve448_base_double_scalarmul(curve448_point &out, const curve448_scalar &s1, const curve448_point &p,
                                    const curve448_scalar &s2) {
  constexpr int table_var = 1 << WNAF_VAR_BITS;
  wnaf_step control_pre[wnaf_room(WNAF_FIXED_BITS)];
  wnaf_step control_var[wnaf_room(WNAF_VAR_BITS)];
  recode_wnaf(control_pre, s1, WNAF_FIXED_BITS);
  recode_wnaf(control_var, s2, WNAF_VAR_BITS);

  // Odd multiples P, 3P, ..., 15P.
  precomp_point_z table[table_var];
  curve448_point t;
  precomp_point_z d;
  pt_to_precomp_z(table[0], p);
  // t walks through the odd multiples: 2P + P = 3P, then d = 2P is added each time. t's own t
  // coordinate is needed at every step, so none is skipped.
  point_double_internal(t, p, false);
  pt_to_precomp_z(d, t);
  add_precomp_z_to_pt(t, table[0], false);
  pt_to_precomp_z(table[1], t);
  for (int i = 2; i < table_var; i++) {
    add_precomp_z_to_pt(t, d, false);
    pt_to_precomp_z(table[i], t);
  }

  int contp = 0;
  int contv = 0;
  int i = control_var[0].power > control_pre[0].power ? control_var[0].power : control_pre[0].power;
  // Both lists hold only the end marker, so both scalars are zero.
  if (i < 0) {
    out = curve448_point_identity;
  } else {
    // The highest digit of a positive scalar is positive.
    if (i > control_pre[0].power) {
      precomp_z_to_pt(out, table[control_var[0].addend >> 1]);
      contv++;
    } else if (i > control_var[0].power) {
      precomp_to_pt(out, curve448_wnaf_base[control_pre[0].addend >> 1]);
      contp++;
    } else {
      precomp_z_to_pt(out, table[control_var[0].addend >> 1]);
      // At power 0 no doubling follows, so t is completed for the caller.
      add_precomp_to_pt(out, curve448_wnaf_base[control_pre[0].addend >> 1], i != 0);
      contv++;
      contp++;
    }
    for (i--; i >= 0; i--) {
      // The end marker's power of -1 never equals i, so a finished list is not read past its end.
      const bool cv = i == control_var[contv].power;
      const bool cp = i == control_pre[contp].power;
      // t is computed only if an addition reads it next or this is the last step. The two
      // additions below follow the same rule, the first also keeping t when the second follows.
      point_double_internal(out, out, i != 0 && !(cv || cp));
      if (cv) {
        add_window_z(out, table, control_var[contv].addend, i != 0 && !cp);
        contv++;
      }
      if (cp) {
        add_window(out, curve448_wnaf_base, control_pre[contp].addend, i != 0);
        contp++;
      }
    }
  }
  cleanse_object(&control_pre);
  cleanse_object(&control_var);
  cleanse_object(&table);
  cleanse_object(&t);
  cleanse_object(&d);
}

}  // namespace krvn::curve448
