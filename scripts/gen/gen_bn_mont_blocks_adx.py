#!/usr/bin/env python3
"""Writes crypto/bn/x86_64/bn_mont_blocks_adx.cc: the Montgomery product and square
of 24 and 32 limbs (1536- and 2048-bit moduli) for x86-64 processors with
mulx, adcx and adox, in the 8 x 8 blocks of the 16-limb form
(scripts/gen/gen_bn_mont16_adx.py, whose helpers this uses).

Laid out straight these sizes would outgrow the instruction caches, so
each kind of block is one routine: after a block's eight rows the window's
register names are back where they started, and every block of a kind is
the same code at other positions (a base in rbp) and operands (rsi, rdi).
The double-width value starts zeroed, so a block whose top limbs enter
from memory serves wherever earlier blocks may have left something there.
Along a strip of blocks (one eight-limb piece of the multiplier against
the whole multiplicand, or of the reduction's multipliers against the
modulus) the carry limb runs in rbx; a strip's last carry lands where the
next strip's last block takes it: in memory for the products, where that
limb is still zero, and through a stack slot for the reduction.

Run from the repository root: python3 scripts/gen/gen_bn_mont_blocks_adx.py
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_bn_mont16_adx import Out, W, prologue, write_source, zero  # noqa: E402

N0, RPTR, NPTR, APTR, BPTR, CSAVE = 0, 8, 16, 24, 32, 40
S0 = 48


class Frame:
    def __init__(self, k):
        self.k = k
        self.m0 = S0 + 8 * 2 * k
        end = self.m0 + 8 * k
        # rsp is 8 past a 16-byte boundary after the six pushes.
        self.size = (end + 15) // 16 * 16 + 8

    def s(self, j):
        return "%d(%%rsp)" % (S0 + 8 * j)

    def m(self, i):
        return "%d(%%rsp)" % (self.m0 + 8 * i)


def P(j):
    """Position j of the block, from the block's base in rbp."""
    return "%d(%%rbp)" % (8 * j)


def carry_tail(out, top):
    """The carries out of a row: CF and c (rbx) into the top limb; the new
    c = CF + OF, the carries into the limb above (at most 1 together)."""
    out("adcxq %%rbx, %s" % top, "movl $0, %ebx", "adcxq %rbx, %rbx",
        "movl $0, %eax", "adoxq %rax, %rbx")


def partial_last_limb(out, y, lo, top):
    """The last limb of a row whose top limb enters as zero and whose sum
    so far is a partial product ending at that limb: the high half goes
    straight into the top register and takes both chains' last carries;
    nothing carries out of the top."""
    out("mulxq %s, %%rax, %s" % (y, top), "adcxq %%rax, %s" % lo,
        "movl $0, %eax", "adoxq %%rax, %s" % top, "adcxq %%rax, %s" % top)


def block(out, name, kind):
    """Positions 0 .. 15 from rbp take X[0 .. 7] * Y[0 .. 7], Y from rsi;
    the window holds positions 0 .. 7 in r8 .. r15 on entry and 8 .. 15 on
    return.
    "partial": X from rdi; positions 8 .. 15 enter as zero and every row's
      sum so far is a partial product ending at the row's top, so nothing
      carries out of it. Leaving limbs are stored.
    "join": X from rdi; positions 8 .. 15 enter from memory, the carry into
      the row above runs in rbx (in at the start, out at the end: the carry
      into position 16). Leaving limbs are stored.
    "reduce": as "join", but X_i = w0 * n0 is found in the row and kept at
      rdi; the leaving limbs are zero and not stored."""
    out(".p2align 5")
    out("%s:" % name)
    win = list(W)
    for i in range(8):
        if kind == "reduce":
            # n0 sits 8 bytes up: the return address is on the frame.
            out("movq %s, %%rdx" % win[0], "imulq %d(%%rsp), %%rdx" % (N0 + 8),
                "movq %%rdx, %d(%%rdi)" % (8 * i))
        else:
            out("movq %d(%%rdi), %%rdx" % (8 * i))
        out("xorl %eax, %eax")
        out("mulxq 0(%%rsi), %%rax, %%rcx; adcxq %%rax, %s; adoxq %%rcx, %s" % (win[0], win[1]))
        if kind != "reduce":
            out("movq %s, %s" % (win[0], P(i)))
        top = win[0]
        if kind != "partial":
            out("movq %s, %s" % (P(i + 8), top))
        for j in range(1, 7):
            out("mulxq %d(%%rsi), %%rax, %%rcx" % (8 * j), "adcxq %%rax, %s" % win[j],
                "adoxq %%rcx, %s" % win[j + 1])
        if kind == "partial":
            partial_last_limb(out, "56(%rsi)", win[7], top)
        else:
            out("mulxq 56(%%rsi), %%rax, %%rcx; adcxq %%rax, %s; adoxq %%rcx, %s" % (win[7], top))
            carry_tail(out, top)
        win = win[1:] + [top]
    out("ret")


def triangle(out, name, joined):
    """The cross products a_i a_j (i < j) of a[0 .. 7] (from rsi) added at
    positions i + j from rbp. The window holds positions 0 .. 7 in r8 ..
    r15 on entry (position 0 final) and 8 .. 15 on return; positions 0 .. 7
    are stored. Not joined: positions 8 .. 15 enter as zero, every row's sum
    is the cross products a_p a_q with p at most the row's, ending at the
    row's top, so no carry leaves it. Joined: they enter from memory and
    the carry runs in rbx, as in a "join" block."""
    out(".p2align 5")
    out("%s:" % name)
    win = list(W)
    for i in range(8):
        # Row i: window positions i .. i + 7, position i final.
        out("movq %s, %s" % (win[0], P(i)))
        top = win[0]
        if i == 7:
            if joined:
                out("movq %s, %s" % (P(15), top), "xorl %eax, %eax")
                carry_tail(out, top)
            else:
                zero(out, top)
            break
        if joined:
            out("movq %s, %s" % (P(i + 8), top))
        out("movq %d(%%rsi), %%rdx" % (8 * i), "xorl %eax, %eax")
        for j in range(i + 1, 7):
            out("mulxq %d(%%rsi), %%rax, %%rcx" % (8 * j), "adcxq %%rax, %s" % win[j],
                "adoxq %%rcx, %s" % win[j + 1])
        if joined:
            out("mulxq 56(%%rsi), %%rax, %%rcx; adcxq %%rax, %s; adoxq %%rcx, %s" % (win[7], top))
            carry_tail(out, top)
        else:
            partial_last_limb(out, "56(%rsi)", win[7], top)
        win = win[1:] + [top]
    out("ret")


def many(out, ins):
    """Instructions four to a line."""
    for i in range(0, len(ins), 4):
        out(*ins[i:i + 4])


def store(out, f, o):
    many(out, ["movq %s, %s" % (W[k], f.s(o + k)) for k in range(8)])


def load(out, f, o):
    many(out, ["movq %s, %s" % (f.s(o + k), W[k]) for k in range(8)])


def at(out, f, reg, j):
    out("leaq %s, %s" % (f.s(j), reg))


def zero_value(out, f):
    out("pxor %xmm0, %xmm0")
    many(out, ["movdqu %%xmm0, %d(%%rsp)" % off for off in range(S0, S0 + 8 * 2 * f.k, 16)])
    many(out, ["movl $0, %sd" % r for r in W])


def product(out, f, strips):
    """s = a * b (a at APTR, b at BPTR)."""
    zero_value(out, f)
    # The multiplier's first strip: partial products throughout.
    out("movq %d(%%rsp), %%rdi" % BPTR)
    for q in range(strips):
        at(out, f, "%rbp", 8 * q)
        out("movq %d(%%rsp), %%rsi" % APTR)
        if q:
            out("addq $%d, %%rsi" % (64 * q))
        out("call .Lkrvn_mb_partial")
    store(out, f, 8 * strips)
    for r in range(1, strips):
        load(out, f, 8 * r)
        out("movq %d(%%rsp), %%rdi" % BPTR, "addq $%d, %%rdi" % (64 * r), "xorl %ebx, %ebx")
        for q in range(strips):
            at(out, f, "%rbp", 8 * (r + q))
            out("movq %d(%%rsp), %%rsi" % APTR)
            if q:
                out("addq $%d, %%rsi" % (64 * q))
            out("call .Lkrvn_mb_join")
        store(out, f, 8 * (r + strips))
        if r + 1 < strips:
            # The strip's carry, into a limb no strip has reached yet.
            out("movq %%rbx, %s" % f.s(8 * (r + strips + 1)))


def square(out, f, strips):
    """s = a^2 (a at APTR): the cross products, doubled, plus the squares."""
    zero_value(out, f)
    for p in range(strips):
        out("movq %d(%%rsp), %%rsi" % APTR)
        if p:
            load(out, f, 16 * p)
            out("addq $%d, %%rsi" % (64 * p), "xorl %ebx, %ebx")
        at(out, f, "%rbp", 16 * p)
        out("call .Lkrvn_mb_triangle_joined" if p else "call .Lkrvn_mb_triangle")
        if p == 0:
            out("xorl %ebx, %ebx")
        for q in range(p + 1, strips):
            at(out, f, "%rbp", 8 * (p + q))
            out("movq %d(%%rsp), %%rdi" % APTR, "movq %rdi, %rsi")
            if p:
                out("addq $%d, %%rdi" % (64 * p))
            out("addq $%d, %%rsi" % (64 * q))
            # Against the first strip's neighbour the rows are partial cross
            # products; beyond it they add onto earlier blocks' limbs.
            out("call .Lkrvn_mb_partial" if (p == 0 and q == 1) else "call .Lkrvn_mb_join")
        last = 8 * (p + strips - 1) if p + 1 < strips else 16 * p
        store(out, f, last + 8)
        if last + 16 < 2 * f.k:
            out("movq %%rbx, %s" % f.s(last + 16))
    # Doubled on the carry chain, the squares added on the overflow chain;
    # nothing carries out of the 2k limbs.
    out("movq %d(%%rsp), %%rdi" % APTR, "xorl %eax, %eax")
    for i in range(f.k):
        out("movq %d(%%rdi), %%rdx" % (8 * i), "mulxq %rdx, %rax, %rcx")
        out("movq %s, %%r8" % f.s(2 * i), "adcxq %r8, %r8", "adoxq %rax, %r8",
            "movq %%r8, %s" % f.s(2 * i))
        out("movq %s, %%r9" % f.s(2 * i + 1), "adcxq %r9, %r9", "adoxq %rcx, %r9",
            "movq %%r9, %s" % f.s(2 * i + 1))


def reduce_and_finish(out, f, strips):
    """r = s * 2^(-64 k) mod n, s below n * 2^(64 k), then the wipe."""
    k = f.k
    out("movq $0, %d(%%rsp)" % CSAVE)
    for r in range(strips):
        load(out, f, 8 * r)
        out("movq %d(%%rsp), %%rsi" % NPTR, "leaq %s, %%rdi" % f.m(8 * r), "xorl %ebx, %ebx")
        at(out, f, "%rbp", 8 * r)
        out("call .Lkrvn_mb_reduce")
        for q in range(1, strips):
            at(out, f, "%rbp", 8 * (r + q))
            out("addq $64, %rsi")
            if q == strips - 1:
                # The previous strip's carry enters with this block's.
                out("addq %d(%%rsp), %%rbx" % CSAVE)
            out("call .Lkrvn_mb_join")
        out("movq %%rbx, %d(%%rsp)" % CSAVE)
        if r + 1 < strips:
            store(out, f, 8 * (r + strips))
    # t = s[k .. 2k - 9], r8 .. r15, carry limb at CSAVE (t < 2n). r = t - n,
    # then the mask rbx = carry - borrow: all ones when t < n.
    out("movq %d(%%rsp), %%rsi" % NPTR, "movq %d(%%rsp), %%rdi" % RPTR,
        "movq %d(%%rsp), %%rbx" % CSAVE)
    for j in range(k):
        src = f.s(k + j) if j < k - 8 else W[j - (k - 8)]
        op = "subq" if j == 0 else "sbbq"
        out("movq %s, %%rax" % src, "%s %d(%%rsi), %%rax" % (op, 8 * j),
            "movq %%rax, %d(%%rdi)" % (8 * j))
    out("sbbq $0, %rbx", "testq %rbx, %rbx")
    for j in range(k):
        src = f.s(k + j) if j < k - 8 else W[j - (k - 8)]
        out("movq %d(%%rdi), %%rax" % (8 * j), "cmovnzq %s, %%rax" % src,
            "movq %%rax, %d(%%rdi)" % (8 * j))
    # The double-width value, the multipliers and the saved carry depend on
    # the operands.
    out("pxor %xmm0, %xmm0")
    many(out, ["movdqu %%xmm0, %d(%%rsp)" % off for off in range(CSAVE, f.m0 + 8 * k, 16)])
    out("addq $%d, %%rsp" % f.size)
    out("popq %r15", "popq %r14", "popq %r13", "popq %r12", "popq %rbp",
        "popq %rbx", "ret")


def size(out, k):
    f = Frame(k)
    strips = k // 8
    mul = "krvn_bn_limbs_mont_mul%d_adx" % k
    sqr = "krvn_bn_limbs_mont_sqr%d_adx" % k
    # (r, a, b, n, n0): rdi, rsi, rdx, rcx, r8.
    prologue(out, mul, f.size)
    out("movq %%rdi, %d(%%rsp)" % RPTR, "movq %%rcx, %d(%%rsp)" % NPTR,
        "movq %%r8, %d(%%rsp)" % N0, "movq %%rsi, %d(%%rsp)" % APTR,
        "movq %%rdx, %d(%%rsp)" % BPTR)
    product(out, f, strips)
    out("jmp .Lkrvn_mb_finish%d" % k)
    out(".size %s, .-%s" % (mul, mul))
    # (r, a, n, n0): rdi, rsi, rdx, rcx.
    prologue(out, sqr, f.size)
    out("movq %%rdi, %d(%%rsp)" % RPTR, "movq %%rdx, %d(%%rsp)" % NPTR,
        "movq %%rcx, %d(%%rsp)" % N0, "movq %%rsi, %d(%%rsp)" % APTR)
    square(out, f, strips)
    out(".Lkrvn_mb_finish%d:" % k)
    reduce_and_finish(out, f, strips)
    out(".size %s, .-%s" % (sqr, sqr))


def main():
    out = Out()
    out(".pushsection .text")
    for k in (24, 32):
        size(out, k)
    # The block routines, reached only by the calls above.
    block(out, ".Lkrvn_mb_partial", "partial")
    block(out, ".Lkrvn_mb_join", "join")
    block(out, ".Lkrvn_mb_reduce", "reduce")
    triangle(out, ".Lkrvn_mb_triangle", False)
    triangle(out, ".Lkrvn_mb_triangle_joined", True)
    out(".popsection")

    return write_source("bn_mont_blocks_adx.cc", "gen_bn_mont_blocks_adx.py", """\
// The Montgomery product and square of 24 and 32 limbs (1536- and 2048-bit
// moduli) with mulx, adcx and adox: 8 x 8 blocks whose accumulator window
// lives in registers, one routine for each kind of block called at every
// block's place, the carries handed along each strip of blocks in
// registers, the reduction's multipliers found within the first block of
// each of its strips, and the final subtraction chosen by a mask. The
// steps depend on nothing but the count; the double-width value and the
// multipliers on the stack are wiped before the return.
""", out)


if __name__ == "__main__":
    sys.exit(main())
