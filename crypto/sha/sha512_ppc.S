/* SHA-384/512 compression (FIPS 180-4) for 32-bit big-endian PowerPC, the
 * 32-bit ELF ABI.
 *
 * void sha512_blocks_ppc(SHA512_CTX *c, const void *in, size_t blocks)
 *
 * The eight 64-bit state words are the record's first words, each the high
 * half first on this big-endian machine. Without 64-bit registers every
 * value is a pair of registers, high then low: sums carry with addc/adde
 * and rotations are two rlwinm/rlwimi per half. The message words are
 * loaded with lwz straight from the input; a misaligned block that
 * straddles a 4096-byte boundary is copied into an aligned stack buffer
 * first, since a misaligned load across a page traps.
 *
 * Registers: r3 record, r4 input, r5 block count, r6 round constants, r7
 * schedule, r8-r11 scratch, r30:r31 and r0:r12 the values a ^ b of this
 * and of the last round (scratch outside the rounds), and a..h as the
 * pairs r14:r15 ... r28:r29 (a pair is named by its high register; the
 * low one follows).
 * The whole schedule of 80 words is expanded on the stack before the
 * rounds, which then need no registers for it.
 */

#include "crypto/sha/sha_ppc_macros.inc"

	.section .rodata
	.balign 16
.Lk512:
	.quad 0x428a2f98d728ae22,0x7137449123ef65cd,0xb5c0fbcfec4d3b2f,0xe9b5dba58189dbbc
	.quad 0x3956c25bf348b538,0x59f111f1b605d019,0x923f82a4af194f9b,0xab1c5ed5da6d8118
	.quad 0xd807aa98a3030242,0x12835b0145706fbe,0x243185be4ee4b28c,0x550c7dc3d5ffb4e2
	.quad 0x72be5d74f27b896f,0x80deb1fe3b1696b1,0x9bdc06a725c71235,0xc19bf174cf692694
	.quad 0xe49b69c19ef14ad2,0xefbe4786384f25e3,0x0fc19dc68b8cd5b5,0x240ca1cc77ac9c65
	.quad 0x2de92c6f592b0275,0x4a7484aa6ea6e483,0x5cb0a9dcbd41fbd4,0x76f988da831153b5
	.quad 0x983e5152ee66dfab,0xa831c66d2db43210,0xb00327c898fb213f,0xbf597fc7beef0ee4
	.quad 0xc6e00bf33da88fc2,0xd5a79147930aa725,0x06ca6351e003826f,0x142929670a0e6e70
	.quad 0x27b70a8546d22ffc,0x2e1b21385c26c926,0x4d2c6dfc5ac42aed,0x53380d139d95b3df
	.quad 0x650a73548baf63de,0x766a0abb3c77b2a8,0x81c2c92e47edaee6,0x92722c851482353b
	.quad 0xa2bfe8a14cf10364,0xa81a664bbc423001,0xc24b8b70d0f89791,0xc76c51a30654be30
	.quad 0xd192e819d6ef5218,0xd69906245565a910,0xf40e35855771202a,0x106aa07032bbd1b8
	.quad 0x19a4c116b8d2d0c8,0x1e376c085141ab53,0x2748774cdf8eeb99,0x34b0bcb5e19b48a8
	.quad 0x391c0cb3c5c95a63,0x4ed8aa4ae3418acb,0x5b9cca4f7763e373,0x682e6ff3d6b2b8a3
	.quad 0x748f82ee5defb2fc,0x78a5636f43172f60,0x84c87814a1f0ab72,0x8cc702081a6439ec
	.quad 0x90befffa23631e28,0xa4506cebde82bde9,0xbef9a3f7b2c67915,0xc67178f2e372532b
	.quad 0xca273eceea26619c,0xd186b8c721c0c207,0xeada7dd6cde0eb1e,0xf57d4f7fee6ed178
	.quad 0x06f067aa72176fba,0x0a637dc5a2c898a6,0x113f9804bef90dae,0x1b710b35131c471b
	.quad 0x28db77f523047d84,0x32caab7b40c72493,0x3c9ebe0a15c9bebc,0x431d67c49c100d4c
	.quad 0x4cc5d4becb3e42b6,0x597f299cfc657e2a,0x5fcb6fab3ad6faec,0x6c44198c4a475817

/* Stack frame: back chain, the callee's LR word, the 80-word schedule, the
 * 128-byte copy buffer, then the saved r14-r31. */
	.set FRAME, 848
	.set W, 8
	.set BUF, 648
	.set SAVE, 776

/* (rh:rl) = (xh:xl) rotated right by n, 0 < n < 32. A rotation by 32 + n
 * is the same with the halves of x swapped. rh and rl must differ from
 * xh and xl. */
.macro ROTR rh,rl,xh,xl,n
	rlwinm	\rh,\xh,32-(\n),\n,31
	rlwimi	\rh,\xl,32-(\n),0,(\n)-1
	rlwinm	\rl,\xl,32-(\n),\n,31
	rlwimi	\rl,\xh,32-(\n),0,(\n)-1
.endm

/* (rh:rl) = (xh:xl) shifted right by n, 0 < n < 32. */
.macro SHR rh,rl,xh,xl,n
	srwi	\rh,\xh,\n
	rlwinm	\rl,\xl,32-(\n),\n,31
	rlwimi	\rl,\xh,32-(\n),0,(\n)-1
.endm

.macro XOR2 rh,rl,xh,xl
	xor	\rh,\rh,\xh
	xor	\rl,\rl,\xl
.endm

/* The sigma functions on pairs named by their high registers: r = x>>>n1
 * ^ x>>>n2 ^ x>>>n3 (BIG_SIGMA) or x>>>n1 ^ x>>>n2 ^ x>>n3 (SMALL_SIGMA),
 * with t as scratch. A rotation by 32 + n rotates the swapped halves by n. */
.macro ROTR_ANY r,x,n
	.if (\n) >= 32
	ROTR	\r,(\r)+1,(\x)+1,\x,(\n)-32
	.else
	ROTR	\r,(\r)+1,\x,(\x)+1,\n
	.endif
.endm

.macro BIG_SIGMA r,t,x,n1,n2,n3
	ROTR_ANY \r,\x,\n1
	ROTR_ANY \t,\x,\n2
	XOR2	\r,(\r)+1,\t,(\t)+1
	ROTR_ANY \t,\x,\n3
	XOR2	\r,(\r)+1,\t,(\t)+1
.endm

.macro SMALL_SIGMA r,t,x,n1,n2,n3
	ROTR_ANY \r,\x,\n1
	ROTR_ANY \t,\x,\n2
	XOR2	\r,(\r)+1,\t,(\t)+1
	SHR	\t,(\t)+1,\x,(\x)+1,\n3
	XOR2	\r,(\r)+1,\t,(\t)+1
.endm

/* (rh:rl) += (xh:xl) modulo 2^64 */
.macro ADD2 rh,rl,xh,xl
	addc	\rl,\rl,\xl
	adde	\rh,\rh,\xh
.endm

/* One round on the pairs named by their high registers; the caller
 * rotates the names. K[j] and w[j] are counted from r6 and r7. ab and bc
 * are pairs given as four registers: this round's a ^ b is the next
 * round's b ^ c, so two pairs take turns. */
.macro RND a,b,c,d,e,f,g,h,j,abh,abl,bch,bcl
	/* h += Sigma1(e) */
	BIG_SIGMA 8,10,\e,14,18,41
	ADD2	\h,(\h)+1,8,9
	/* h += Ch(e, f, g) = g ^ (e & (f ^ g)) */
	xor	8,\f,\g
	xor	9,(\f)+1,(\g)+1
	and	8,8,\e
	and	9,9,(\e)+1
	xor	8,8,\g
	xor	9,9,(\g)+1
	ADD2	\h,(\h)+1,8,9
	/* h += K[j] + w[j]: h is now T1 */
	lwz	8,8*(\j)(6)
	lwz	9,8*(\j)+4(6)
	lwz	10,8*(\j)(7)
	lwz	11,8*(\j)+4(7)
	ADD2	8,9,10,11
	ADD2	\h,(\h)+1,8,9
	ADD2	\d,(\d)+1,\h,(\h)+1
	/* h += Sigma0(a) */
	BIG_SIGMA 8,10,\a,28,34,39
	ADD2	\h,(\h)+1,8,9
	/* h += Maj(a, b, c) = b ^ ((a ^ b) & (b ^ c)) */
	xor	\abh,\a,\b
	xor	\abl,(\a)+1,(\b)+1
	and	8,\abh,\bch
	and	9,\abl,\bcl
	xor	8,8,\b
	xor	9,9,(\b)+1
	ADD2	\h,(\h)+1,8,9
.endm

	FUNCTION sha512_blocks_ppc
	cmplwi	5,0
	beqlr
	ENTER FRAME,SAVE,1
	TABLE_ADDRESS 6,.Lk512

.Lblock:
	BLOCK_INPUT 30,4,128,BUF,8,9
	/* The sixteen message words, big-endian as they stand. */
	li	0,32
	mtctr	0
	addi	30,30,-4
	addi	31,1,W-4
3:	lwzu	0,4(30)
	stwu	0,4(31)
	bdnz	3b

	/* w[t] = sigma1(w[t-2]) + w[t-7] + sigma0(w[t-15]) + w[t-16] for
	 * t = 16..79; the state pairs are free until the rounds. */
	li	0,64
	mtctr	0
	addi	7,1,W+128
4:	lwz	14,-120(7)
	lwz	15,-116(7)
	SMALL_SIGMA 16,18,14,1,8,7
	lwz	14,-16(7)
	lwz	15,-12(7)
	SMALL_SIGMA 20,18,14,19,61,6
	ADD2	16,17,20,21
	lwz	14,-56(7)
	lwz	15,-52(7)
	lwz	18,-128(7)
	lwz	19,-124(7)
	ADD2	14,15,18,19
	ADD2	16,17,14,15
	stw	16,0(7)
	stw	17,4(7)
	addi	7,7,8
	bdnz	4b

	lwz	14,0(3)
	lwz	15,4(3)
	lwz	16,8(3)
	lwz	17,12(3)
	lwz	18,16(3)
	lwz	19,20(3)
	lwz	20,24(3)
	lwz	21,28(3)
	lwz	22,32(3)
	lwz	23,36(3)
	lwz	24,40(3)
	lwz	25,44(3)
	lwz	26,48(3)
	lwz	27,52(3)
	lwz	28,56(3)
	lwz	29,60(3)

	/* Ten passes of eight rounds; the names come round every eight. */
	li	0,10
	mtctr	0
	addi	7,1,W
	xor	0,16,18
	xor	12,17,19
.Lpass:
	RND 14,16,18,20,22,24,26,28,0,30,31,0,12
	RND 28,14,16,18,20,22,24,26,1,0,12,30,31
	RND 26,28,14,16,18,20,22,24,2,30,31,0,12
	RND 24,26,28,14,16,18,20,22,3,0,12,30,31
	RND 22,24,26,28,14,16,18,20,4,30,31,0,12
	RND 20,22,24,26,28,14,16,18,5,0,12,30,31
	RND 18,20,22,24,26,28,14,16,6,30,31,0,12
	RND 16,18,20,22,24,26,28,14,7,0,12,30,31
	addi	6,6,64
	addi	7,7,64
	bdnz	.Lpass
	addi	6,6,-640

	/* Add the working pairs into the state, carrying into each high half. */
	.irp r,14,16,18,20,22,24,26,28
	lwz	8,4*((\r)-14)(3)
	lwz	9,4*((\r)-14)+4(3)
	ADD2	\r,(\r)+1,8,9
	stw	\r,4*((\r)-14)(3)
	stw	(\r)+1,4*((\r)-14)+4(3)
	.endr

	addi	4,4,128
	addic.	5,5,-1
	bne	.Lblock

	LEAVE FRAME,SAVE,1
	.size	sha512_blocks_ppc,.-sha512_blocks_ppc

	.section .note.GNU-stack,"",@progbits
