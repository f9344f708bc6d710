/* SHA-224/256 compression (FIPS 180-4) for 32-bit big-endian PowerPC, the
 * 32-bit ELF ABI.
 *
 * void sha256_blocks_ppc(SHA256_CTX *c, const void *in, size_t blocks)
 *
 * The eight state words are the record's first words. The message words
 * are big-endian, so they are loaded with lwz straight from the input. The
 * processor handles a misaligned lwz itself unless it crosses a page, which
 * costs an alignment trap: a misaligned block that straddles a 4096-byte
 * boundary is therefore first copied into an aligned buffer on the stack.
 *
 * Registers: r3 record, r4 round constants, r0/r5/r6 scratch, the working
 * variables a..h in r7-r12, r14, r15, and the sixteen schedule words in a
 * ring in r16-r31 (word j of the ring is register 16 + j mod 16). The input
 * pointer and the block count wait on the stack while a block is hashed.
 */

#include "crypto/sha/sha_ppc_macros.inc"

	.section .rodata
	.balign 16
.Lk256:
	.long 0x428a2f98,0x71374491,0xb5c0fbcf,0xe9b5dba5,0x3956c25b,0x59f111f1,0x923f82a4,0xab1c5ed5
	.long 0xd807aa98,0x12835b01,0x243185be,0x550c7dc3,0x72be5d74,0x80deb1fe,0x9bdc06a7,0xc19bf174
	.long 0xe49b69c1,0xefbe4786,0x0fc19dc6,0x240ca1cc,0x2de92c6f,0x4a7484aa,0x5cb0a9dc,0x76f988da
	.long 0x983e5152,0xa831c66d,0xb00327c8,0xbf597fc7,0xc6e00bf3,0xd5a79147,0x06ca6351,0x14292967
	.long 0x27b70a85,0x2e1b2138,0x4d2c6dfc,0x53380d13,0x650a7354,0x766a0abb,0x81c2c92e,0x92722c85
	.long 0xa2bfe8a1,0xa81a664b,0xc24b8b70,0xc76c51a3,0xd192e819,0xd6990624,0xf40e3585,0x106aa070
	.long 0x19a4c116,0x1e376c08,0x2748774c,0x34b0bcb5,0x391c0cb3,0x4ed8aa4a,0x5b9cca4f,0x682e6ff3
	.long 0x748f82ee,0x78a5636f,0x84c87814,0x8cc70208,0x90befffa,0xa4506ceb,0xbef9a3f7,0xc67178f2

/* Stack frame: back chain, the callee's LR word, input pointer, block
 * count, the 64-byte copy buffer, then the saved r14-r31. */
	.set FRAME, 160
	.set IN, 8
	.set COUNT, 12
	.set BUF, 16
	.set SAVE, 80

/* Schedule step before round j of a later pass: word j of the ring becomes
 * w[j] + sigma0(w[j+1]) + w[j+9] + sigma1(w[j+14]). */
.macro EXT j
	rotrwi	5,16+(((\j)+1)&15),7
	rotrwi	6,16+(((\j)+1)&15),18
	xor	5,5,6
	srwi	6,16+(((\j)+1)&15),3
	xor	5,5,6
	add	16+((\j)&15),16+((\j)&15),5
	rotrwi	5,16+(((\j)+14)&15),17
	rotrwi	6,16+(((\j)+14)&15),19
	xor	5,5,6
	srwi	6,16+(((\j)+14)&15),10
	xor	5,5,6
	add	16+((\j)&15),16+((\j)&15),16+(((\j)+9)&15)
	add	16+((\j)&15),16+((\j)&15),5
.endm

/* One round, after a schedule step when ext is 1; the caller rotates the
 * names instead of moving values. h becomes T1 + Sigma0(a) + Maj(a, b, c)
 * and d becomes d + T1. */
.macro RND a,b,c,d,e,f,g,h,j,ext
	.if \ext
	EXT (\j)
	.endif
	rotrwi	5,\e,6
	rotrwi	6,\e,11
	lwz	0,4*(\j)(4)
	xor	5,5,6
	rotrwi	6,\e,25
	add	\h,\h,0
	xor	5,5,6
	xor	6,\f,\g
	add	\h,\h,5
	and	6,6,\e
	add	\h,\h,16+((\j)&15)
	xor	6,6,\g
	rotrwi	5,\a,2
	add	\h,\h,6
	rotrwi	6,\a,13
	add	\d,\d,\h
	xor	5,5,6
	rotrwi	6,\a,22
	xor	5,5,6
	or	6,\a,\b
	add	\h,\h,5
	and	0,\a,\b
	and	6,6,\c
	or	6,6,0
	add	\h,\h,6
.endm

/* Eight rounds from ring word j; with ext=1 each extends the schedule. */
.macro R8 j,ext
	RND 7,8,9,10,11,12,14,15,(\j),\ext
	RND 15,7,8,9,10,11,12,14,(\j)+1,\ext
	RND 14,15,7,8,9,10,11,12,(\j)+2,\ext
	RND 12,14,15,7,8,9,10,11,(\j)+3,\ext
	RND 11,12,14,15,7,8,9,10,(\j)+4,\ext
	RND 10,11,12,14,15,7,8,9,(\j)+5,\ext
	RND 9,10,11,12,14,15,7,8,(\j)+6,\ext
	RND 8,9,10,11,12,14,15,7,(\j)+7,\ext
.endm

	FUNCTION sha256_blocks_ppc
	cmplwi	5,0
	beqlr
	ENTER FRAME,SAVE,1
	stw	4,IN(1)
	stw	5,COUNT(1)
	TABLE_ADDRESS 4,.Lk256

.Lblock:
	lwz	5,IN(1)
	BLOCK_INPUT 5,5,64,BUF,6,16
	lwz	16,0(5)
	lwz	17,4(5)
	lwz	18,8(5)
	lwz	19,12(5)
	lwz	20,16(5)
	lwz	21,20(5)
	lwz	22,24(5)
	lwz	23,28(5)
	lwz	24,32(5)
	lwz	25,36(5)
	lwz	26,40(5)
	lwz	27,44(5)
	lwz	28,48(5)
	lwz	29,52(5)
	lwz	30,56(5)
	lwz	31,60(5)
	lwz	7,0(3)
	lwz	8,4(3)
	lwz	9,8(3)
	lwz	10,12(3)
	lwz	11,16(3)
	lwz	12,20(3)
	lwz	14,24(3)
	lwz	15,28(3)

	R8 0,0
	R8 8,0
	/* Three passes of sixteen rounds that extend the schedule. */
	li	0,3
	mtctr	0
.Lpass:
	addi	4,4,64
	R8 0,1
	R8 8,1
	bdnz	.Lpass
	addi	4,4,-192

	ADD_STATE 7,0,3
	ADD_STATE 8,4,3
	ADD_STATE 9,8,3
	ADD_STATE 10,12,3
	ADD_STATE 11,16,3
	ADD_STATE 12,20,3
	ADD_STATE 14,24,3
	ADD_STATE 15,28,3

	lwz	5,IN(1)
	lwz	6,COUNT(1)
	addi	5,5,64
	addic.	6,6,-1
	stw	5,IN(1)
	stw	6,COUNT(1)
	bne	.Lblock

	LEAVE FRAME,SAVE,1
	.size	sha256_blocks_ppc,.-sha256_blocks_ppc

	.section .note.GNU-stack,"",@progbits
