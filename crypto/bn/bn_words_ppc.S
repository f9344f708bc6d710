/* Word-vector products for 32-bit PowerPC, the 32-bit ELF ABI.
 *
 * BN_ULONG bn_mul_add_words_ppc(BN_ULONG *r, const BN_ULONG *a, int n, BN_ULONG w)
 * BN_ULONG bn_mul_words_ppc(BN_ULONG *r, const BN_ULONG *a, int n, BN_ULONG w)
 * void bn_sqr_words_ppc(BN_ULONG *r, const BN_ULONG *a, int n)
 *
 * Four words a pass. The low and high halves of the four products form one
 * five-word row with a single carry chain (lo0 + c, lo1 + hi0, lo2 + hi1,
 * lo3 + hi2, hi3 + carry), which never overflows because every high half is
 * at most 2^32 - 2; mullw and mulhwu leave the carry bit alone, so the
 * products interleave with the additions. bn_mul_add_words then adds the
 * row to r with a second chain. All of a pass's words are loaded before any
 * is stored, so r may be a itself. Registers: r3 r (then the carry and the
 * result), r4 a, r5 n, r6 w, r7 r, r0 and r8-r12 scratch.
 */

	.text

/* r0, r12, r8, r9 = the low four words of a[0..3] * w + r3; r3 = the fifth. */
.macro PRODUCT_ROW
	lwz	8,0(4)
	lwz	9,4(4)
	lwz	10,8(4)
	lwz	11,12(4)
	mullw	0,8,6
	mulhwu	8,8,6
	mullw	12,9,6
	mulhwu	9,9,6
	addc	0,0,3
	adde	12,12,8
	mullw	8,10,6
	mulhwu	10,10,6
	adde	8,8,9
	mullw	9,11,6
	mulhwu	11,11,6
	adde	9,9,10
	addze	3,11
.endm

/* r0 = the low word of a[0] * w + r3; r3 = the high word. */
.macro PRODUCT_WORD
	lwz	8,0(4)
	mullw	0,8,6
	mulhwu	8,8,6
	addc	0,0,3
	addze	3,8
.endm

	.balign	16
	.globl	bn_mul_add_words_ppc
	.type	bn_mul_add_words_ppc,@function
bn_mul_add_words_ppc:
	mr	7,3
	li	3,0
	cmpwi	5,0
	blelr
	srwi.	0,5,2
	beq	.Lmaw_tail
	mtctr	0
.Lmaw4:
	PRODUCT_ROW
	lwz	10,0(7)
	lwz	11,4(7)
	addc	0,0,10
	adde	12,12,11
	lwz	10,8(7)
	lwz	11,12(7)
	adde	8,8,10
	adde	9,9,11
	addze	3,3
	stw	0,0(7)
	stw	12,4(7)
	stw	8,8(7)
	stw	9,12(7)
	addi	4,4,16
	addi	7,7,16
	bdnz	.Lmaw4
.Lmaw_tail:
	andi.	5,5,3
	beqlr
	mtctr	5
.Lmaw1:
	PRODUCT_WORD
	lwz	10,0(7)
	addc	0,0,10
	addze	3,3
	stw	0,0(7)
	addi	4,4,4
	addi	7,7,4
	bdnz	.Lmaw1
	blr
	.size	bn_mul_add_words_ppc,.-bn_mul_add_words_ppc

	.balign	16
	.globl	bn_mul_words_ppc
	.type	bn_mul_words_ppc,@function
bn_mul_words_ppc:
	mr	7,3
	li	3,0
	cmpwi	5,0
	blelr
	srwi.	0,5,2
	beq	.Lmw_tail
	mtctr	0
.Lmw4:
	PRODUCT_ROW
	stw	0,0(7)
	stw	12,4(7)
	stw	8,8(7)
	stw	9,12(7)
	addi	4,4,16
	addi	7,7,16
	bdnz	.Lmw4
.Lmw_tail:
	andi.	5,5,3
	beqlr
	mtctr	5
.Lmw1:
	PRODUCT_WORD
	stw	0,0(7)
	addi	4,4,4
	addi	7,7,4
	bdnz	.Lmw1
	blr
	.size	bn_mul_words_ppc,.-bn_mul_words_ppc

	.balign	16
	.globl	bn_sqr_words_ppc
	.type	bn_sqr_words_ppc,@function
bn_sqr_words_ppc:
	cmpwi	5,0
	blelr
	srwi.	0,5,2
	beq	.Lsq_tail
	mtctr	0
.Lsq4:
	lwz	8,0(4)
	lwz	9,4(4)
	lwz	10,8(4)
	lwz	11,12(4)
	mullw	0,8,8
	mulhwu	8,8,8
	mullw	12,9,9
	mulhwu	9,9,9
	stw	0,0(3)
	stw	8,4(3)
	stw	12,8(3)
	stw	9,12(3)
	mullw	0,10,10
	mulhwu	10,10,10
	mullw	12,11,11
	mulhwu	11,11,11
	stw	0,16(3)
	stw	10,20(3)
	stw	12,24(3)
	stw	11,28(3)
	addi	4,4,16
	addi	3,3,32
	bdnz	.Lsq4
.Lsq_tail:
	andi.	5,5,3
	beqlr
	mtctr	5
.Lsq1:
	lwz	8,0(4)
	mullw	0,8,8
	mulhwu	8,8,8
	stw	0,0(3)
	stw	8,4(3)
	addi	4,4,4
	addi	3,3,8
	bdnz	.Lsq1
	blr
	.size	bn_sqr_words_ppc,.-bn_sqr_words_ppc

	.section .note.GNU-stack,"",@progbits
