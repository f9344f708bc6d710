/* SHA-1 compression (FIPS 180-4) for 32-bit big-endian PowerPC, the 32-bit
 * ELF ABI.
 *
 * void sha1_blocks_ppc(SHA_CTX *c, const void *in, size_t blocks)
 *
 * The five state words are the record's first words. The message words are
 * big-endian and are loaded with lwz straight from the input; a misaligned
 * block that straddles a 4096-byte boundary is copied into an aligned stack
 * buffer first, since a misaligned load across a page traps.
 *
 * Registers: r3 record, r4 input, r5 block count, a..e in r6-r10, r0/r11/r12
 * scratch, r14 the round constant of the current twenty rounds, r15 the
 * block's address, and the sixteen schedule words in a ring in r16-r31.
 */

#include "crypto/sha/sha_ppc_macros.inc"

	.set FRAME, 144
	.set BUF, 8
	.set SAVE, 72

/* One round: e += rotl(a, 5) + f(b, c, d) + K + w[t]; b = rotl(b, 30).
 * From round 16 on, ring word t is first replaced by
 * rotl(w[t+13] ^ w[t+8] ^ w[t+2] ^ w[t], 1). */
.macro RND a,b,c,d,e,t
	.if (\t) >= 16
	xor	16+((\t)&15),16+((\t)&15),16+(((\t)+2)&15)
	xor	16+((\t)&15),16+((\t)&15),16+(((\t)+8)&15)
	xor	16+((\t)&15),16+((\t)&15),16+(((\t)+13)&15)
	rotlwi	16+((\t)&15),16+((\t)&15),1
	.endif
	rotlwi	0,\a,5
	add	\e,\e,14
	add	\e,\e,16+((\t)&15)
	add	\e,\e,0
	.if (\t) < 20
	/* Ch(b, c, d) = d ^ (b & (c ^ d)) */
	xor	11,\c,\d
	and	11,11,\b
	xor	11,11,\d
	add	\e,\e,11
	.elseif (\t) >= 40 && (\t) < 60
	/* Maj(b, c, d) = (b & c) + (d & (b ^ c)): the terms share no bit. */
	and	11,\b,\c
	xor	12,\b,\c
	add	\e,\e,11
	and	12,12,\d
	add	\e,\e,12
	.else
	xor	11,\b,\c
	xor	11,11,\d
	add	\e,\e,11
	.endif
	rotlwi	\b,\b,30
.endm

/* Five rounds: afterwards the names are back in their places. */
.macro R5 t
	RND 6,7,8,9,10,(\t)
	RND 10,6,7,8,9,(\t)+1
	RND 9,10,6,7,8,(\t)+2
	RND 8,9,10,6,7,(\t)+3
	RND 7,8,9,10,6,(\t)+4
.endm

.macro R20 t,k
	lis	14,(\k)@h
	ori	14,14,(\k)@l
	R5 (\t)
	R5 (\t)+5
	R5 (\t)+10
	R5 (\t)+15
.endm

	FUNCTION sha1_blocks_ppc
	cmplwi	5,0
	beqlr
	ENTER FRAME,SAVE,0

.Lblock:
	BLOCK_INPUT 15,4,64,BUF,11,12
	lwz	16,0(15)
	lwz	17,4(15)
	lwz	18,8(15)
	lwz	19,12(15)
	lwz	20,16(15)
	lwz	21,20(15)
	lwz	22,24(15)
	lwz	23,28(15)
	lwz	24,32(15)
	lwz	25,36(15)
	lwz	26,40(15)
	lwz	27,44(15)
	lwz	28,48(15)
	lwz	29,52(15)
	lwz	30,56(15)
	lwz	31,60(15)
	lwz	6,0(3)
	lwz	7,4(3)
	lwz	8,8(3)
	lwz	9,12(3)
	lwz	10,16(3)

	R20 0,0x5A827999
	R20 20,0x6ED9EBA1
	R20 40,0x8F1BBCDC
	R20 60,0xCA62C1D6

	ADD_STATE 6,0,3
	ADD_STATE 7,4,3
	ADD_STATE 8,8,3
	ADD_STATE 9,12,3
	ADD_STATE 10,16,3

	addi	4,4,64
	addic.	5,5,-1
	bne	.Lblock

	LEAVE FRAME,SAVE,0
	.size	sha1_blocks_ppc,.-sha1_blocks_ppc

	.section .note.GNU-stack,"",@progbits
