#!/usr/bin/env python3
"""Writes crypto/bn/x86_64/bn_mont16_adx.cc: the Montgomery product and square of
16 limbs (1024-bit moduli) for x86-64 processors with mulx, adcx and adox,
every limb laid out straight.

The 16 x 16 products go in blocks of 8 x 8 limbs. A block keeps a window of
eight accumulator limbs in r8 .. r15 and renames it from row to row, so a
limb goes to memory only once it leaves the window: one mulx, one adcx and
one adox per limb product. Between blocks the carry limb stays in rbx
(or rbp while the other block runs), entering the next block where its
first row takes its top limb, so no carry ever ripples through memory.
The square forms its cross products as two triangles and one full block,
then doubles them and adds the limbs' squares. The reduction is four
blocks against the modulus, the first and third finding their
multipliers m = w0 * n0 as they go and keeping them for the second and
fourth. The final subtraction is computed and the choice made by cmov on
a mask, never by a branch.

Run from the repository root: python3 scripts/gen/gen_bn_mont16_adx.py
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_output import Outputs, take_check  # noqa: E402

W = ["%r8", "%r9", "%r10", "%r11", "%r12", "%r13", "%r14", "%r15"]
W32 = {r: r + "d" for r in W}

# Stack frame (rsp-relative, after the pushes and the frame's sub).
N0, RPTR, NPTR = 0, 8, 16
S0 = 32           # s[0 .. 31], the double-width value
M0 = S0 + 8 * 32  # m[0 .. 15], the reduction's multipliers
FRAME = M0 + 8 * 16 + 8


def S(j):
    return "%d(%%rsp)" % (S0 + 8 * j)


def M(i):
    return "%d(%%rsp)" % (M0 + 8 * i)


class Out:
    def __init__(self):
        self.lines = []

    def __call__(self, *ins):
        self.lines.append("; ".join(ins))


def zero(out, reg):
    # mov leaves the flags alone (xor would clear them).
    out("movl $0, %s" % W32.get(reg, reg))


def tail(out, top, z):
    """The carries out of a row: CF and c (rbx) into the top limb; the new
    c = CF + OF, the carries into the limb above (at most 1 together). z
    is a register holding zero."""
    out("adcxq %%rbx, %s" % top, "movq %s, %%rbx" % z, "adcxq %s, %%rbx" % z,
        "adoxq %s, %%rbx" % z)


def fresh_tail(out, top, z):
    """The carry out of a row whose top limb entered as zero and whose sum
    so far is a partial product ending at that limb: the low halves' last
    carry is all that is left, and nothing carries out of the top."""
    out("adcxq %s, %s" % (z, top))


def last_limb(out, y, lo, top, z):
    """The row's last limb when its top limb enters as zero: the product's
    high half goes straight into the top register, the overflow chain's
    last carry joining it from the zero register z."""
    out("mulxq %s, %%rax, %s" % (y, top), "adcxq %%rax, %s" % lo,
        "adoxq %s, %s" % (z, top))


def full_block(out, win, o, xload, y, join, store_out, z, find_m=None, partial=False):
    """s[o ..] += X[0 .. 7] * Y[0 .. 7]. win: the registers of positions
    o .. o + 7. xload(i) loads X_i into rdx; y(j) is Y_j's operand;
    join(p) gives the value of position p as it enters (a memory operand,
    or None for a fresh zero); store_out says whether leaving limbs are
    stored; z is a register holding zero. find_m(i), when given, names the
    slot that keeps the multiplier m = w0 * n0 found for row i. partial:
    every row's sum so far is a partial product a * (b mod 2^(64 (row +
    1))) ending at the row's top, so nothing carries out of it; otherwise
    the carry into the row above runs in rbx (carry in at the start, the
    carry into o + 16 at the end). Returns the window of positions o + 8 ..
    o + 15."""
    win = list(win)
    for i in range(8):
        if find_m is not None:
            out("movq %s, %%rdx" % win[0], "imulq %d(%%rsp), %%rdx" % N0,
                "movq %%rdx, %s" % find_m(i))
        else:
            xload(i)
        out("xorl %eax, %eax")
        out("mulxq %s, %%rax, %%rcx" % y(0), "adcxq %%rax, %s" % win[0],
            "adoxq %%rcx, %s" % win[1])
        if store_out:
            out("movq %s, %s" % (win[0], S(o + i)))
        src = join(o + i + 8)
        top = win[0]
        if src is not None:
            out("movq %s, %s" % (src, top))
        for j in range(1, 7):
            out("mulxq %s, %%rax, %%rcx" % y(j), "adcxq %%rax, %s" % win[j],
                "adoxq %%rcx, %s" % win[j + 1])
        if src is not None:
            out("mulxq %s, %%rax, %%rcx" % y(7), "adcxq %%rax, %s" % win[7],
                "adoxq %%rcx, %s" % top)
        else:
            last_limb(out, y(7), win[7], top, z)
        if partial:
            fresh_tail(out, top, z)
        else:
            tail(out, top, z)
        win = win[1:] + [top]
    return win


def triangle(out, win, o, base, z):
    """The cross products a_i a_j (i < j) of a[base .. base + 7] added at
    s[o + i + j]; win holds positions o + 1 .. o + 7 (o + 8 enters with
    its row; z holds zero). Every
    row's sum is the cross products a_p a_q with p at most the row's,
    which end at the row's top, so no carry leaves it. Stores positions o + 1 .. o + 7
    and returns the window of o + 8 .. o + 15."""
    win = list(win)
    for i in range(7):
        out("movq %d(%%rsi), %%rdx" % (8 * (base + i)), "xorl %eax, %eax")
        for j in range(i + 1, 7):
            out("mulxq %d(%%rsi), %%rax, %%rcx" % (8 * (base + j)),
                "adcxq %%rax, %s" % win[j - 1], "adoxq %%rcx, %s" % win[j])
        last_limb(out, "%d(%%rsi)" % (8 * (base + 7)), win[6], win[7], z)
        fresh_tail(out, win[7], z)
        out("movq %s, %s" % (win[0], S(o + i + 1)))
        win = win[1:] + [win[0]]
    # No row reaches position o + 15.
    zero(out, win[7])
    return win


def store(out, win, o):
    for k in range(8):
        out("movq %s, %s" % (win[k], S(o + k)))


def load(out, win, o):
    for k in range(8):
        out("movq %s, %s" % (S(o + k), win[k]))


def prologue(out, name, frame=FRAME):
    """An entry point's label, the saved registers and a frame of the
    given size."""
    out(".p2align 5")
    out(".globl %s" % name)
    out(".hidden %s" % name)
    out(".type %s, @function" % name)
    out("%s:" % name)
    out("pushq %rbx", "pushq %rbp", "pushq %r12", "pushq %r13", "pushq %r14",
        "pushq %r15")
    out("subq $%d, %%rsp" % frame)


def product(out):
    """s = a * b, a in rsi, b in rdi."""
    xb = lambda base: (lambda i: out("movq %d(%%rdi), %%rdx" % (8 * (base + i)))
                       )
    ya = lambda base: (lambda j: "%d(%%rsi)" % (8 * (base + j)))
    fresh = lambda p: None
    mem = lambda p: S(p)
    for r in W:
        zero(out, r)
    out("xorl %ebx, %ebx", "xorl %ebp, %ebp")
    # a * b[0 .. 7] first, partial products throughout (rbx the zero); the
    # upper half's blocks add onto it and carry through rbx (rbp the zero).
    win = full_block(out, W, 0, xb(0), ya(0), fresh, True, "%rbx", partial=True)
    win = full_block(out, win, 8, xb(0), ya(8), fresh, True, "%rbx", partial=True)
    store(out, win, 16)
    load(out, win, 8)
    win = full_block(out, win, 8, xb(8), ya(0), mem, True, "%rbp")
    win = full_block(out, win, 16, xb(8), ya(8), fresh, True, "%rbp")
    store(out, win, 24)


def square(out):
    """s = a^2, a in rsi."""
    for r in W:
        zero(out, r)
    out("xorl %ebx, %ebx", "movq %%rbx, %s" % S(0))
    win = triangle(out, W, 0, 0, "%rbx")
    xa = lambda i: out("movq %d(%%rsi), %%rdx" % (8 * i))
    # Each row's sum is the cross products a_p a_q with p at most the
    # row's (a partial product of the same kind).
    win = full_block(out, win, 8, xa, lambda j: "%d(%%rsi)" % (8 * (8 + j)),
                     lambda p: None, True, "%rbx", partial=True)
    # Position 16 is final; its register starts position 24 in the
    # triangle's first row.
    out("movq %s, %s" % (win[0], S(16)))
    win = triangle(out, win[1:] + [win[0]], 16, 8, "%rbx")
    store(out, win, 24)
    # Doubled on the carry chain, the squares added on the overflow chain;
    # nothing carries out of the 32 limbs.
    out("xorl %eax, %eax")
    for i in range(16):
        out("movq %d(%%rsi), %%rdx" % (8 * i), "mulxq %rdx, %rax, %rcx")
        out("movq %s, %%r8" % S(2 * i), "adcxq %r8, %r8", "adoxq %rax, %r8",
            "movq %%r8, %s" % S(2 * i))
        out("movq %s, %%r9" % S(2 * i + 1), "adcxq %r9, %r9", "adoxq %rcx, %r9",
            "movq %%r9, %s" % S(2 * i + 1))


def reduce_and_finish(out):
    """r = s * 2^(-1024) mod n, s below n * 2^1024, then the wipe."""
    out("movq %d(%%rsp), %%rsi" % NPTR)
    yn = lambda base: (lambda j: "%d(%%rsi)" % (8 * (base + j)))
    mem = lambda p: S(p)
    xm = lambda base: (lambda i: out("movq %s, %%rdx" % M(base + i)))
    win = list(W)
    load(out, win, 0)
    # rdi the zero until the result's pointer is needed; rbp keeps the
    # second block's carry through the third.
    out("xorl %ebx, %ebx", "xorl %edi, %edi")
    win = full_block(out, win, 0, None, yn(0), mem, False, "%rdi", find_m=lambda i: M(i))
    win = full_block(out, win, 8, xm(0), yn(8), mem, True, "%rdi")
    store(out, win, 16)
    out("movq %rbx, %rbp", "xorl %ebx, %ebx")
    load(out, win, 8)
    win = full_block(out, win, 8, None, yn(0), mem, False, "%rdi", find_m=lambda i: M(8 + i))
    out("addq %rbp, %rbx")
    win = full_block(out, win, 16, xm(8), yn(8), mem, True, "%rdi")
    # The value t = s[16 .. 23], win, with the carry limb in rbx (t < 2n).
    # r = t - n, then the mask rbx = carry - borrow: all ones when t < n.
    out("movq %d(%%rsp), %%rdi" % RPTR)
    for j in range(16):
        src = S(16 + j) if j < 8 else win[j - 8]
        op = "subq" if j == 0 else "sbbq"
        out("movq %s, %%rax" % src, "%s %d(%%rsi), %%rax" % (op, 8 * j),
            "movq %%rax, %d(%%rdi)" % (8 * j))
    out("sbbq $0, %rbx", "testq %rbx, %rbx")
    for j in range(16):
        src = S(16 + j) if j < 8 else win[j - 8]
        out("movq %d(%%rdi), %%rax" % (8 * j), "cmovnzq %s, %%rax" % src,
            "movq %%rax, %d(%%rdi)" % (8 * j))
    # The double-width value and the multipliers depend on the operands;
    # sixteen bytes a store (the frame keeps the call's 16-byte alignment).
    out("pxor %xmm0, %xmm0")
    for off in range(S0, M0 + 8 * 16, 16):
        out("movdqu %%xmm0, %d(%%rsp)" % off)
    out("addq $%d, %%rsp" % FRAME)
    out("popq %r15", "popq %r14", "popq %r13", "popq %r12", "popq %rbp",
        "popq %rbx", "ret")


def main():
    out = Out()
    out(".pushsection .text")
    # (r, a, b, n, n0): rdi, rsi, rdx, rcx, r8.
    prologue(out, "krvn_bn_limbs_mont_mul16_adx")
    out("movq %%rdi, %d(%%rsp)" % RPTR, "movq %%rcx, %d(%%rsp)" % NPTR,
        "movq %%r8, %d(%%rsp)" % N0, "movq %rdx, %rdi")
    product(out)
    out("jmp .Lkrvn_mont16_reduce")
    out(".size krvn_bn_limbs_mont_mul16_adx, .-krvn_bn_limbs_mont_mul16_adx")
    # (r, a, n, n0): rdi, rsi, rdx, rcx.
    prologue(out, "krvn_bn_limbs_mont_sqr16_adx")
    out("movq %%rdi, %d(%%rsp)" % RPTR, "movq %%rdx, %d(%%rsp)" % NPTR,
        "movq %%rcx, %d(%%rsp)" % N0)
    square(out)
    out(".Lkrvn_mont16_reduce:")
    reduce_and_finish(out)
    out(".size krvn_bn_limbs_mont_sqr16_adx, .-krvn_bn_limbs_mont_sqr16_adx")
    out(".popsection")

    return write_source("bn_mont16_adx.cc", "gen_bn_mont16_adx.py", """\
// The Montgomery product and square of 16 limbs (1024-bit moduli) with
// mulx, adcx and adox, every limb laid out straight: 8 x 8 blocks whose
// accumulator window lives in registers, the carries handed from block to
// block in registers, the reduction's multipliers found within its first
// and third blocks, and the final subtraction chosen by a mask. The steps
// depend on nothing but the count; the double-width value and the
// multipliers on the stack are wiped before the return.
""", out)


def write_source(name, script, about, out, check=None):
    """crypto/bn/x86_64/<name>: the lines of out as one top-level assembly
    block; the build compiles that folder only on an x86-64 host."""
    body = "\n".join('    "%s\\n"' % l for l in out.lines)
    text = """// Generated by scripts/gen/%s; edit that, not this.
%s#include "include/internal/x86_64/bn_limbs_adx.h"

__asm__(
%s);
""" % (script, about, body)
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    if check is None:
        check = take_check(sys.argv)
    outputs = Outputs("scripts/gen/" + script)
    outputs.add(os.path.join(root, "crypto", "bn", "x86_64", name), text)
    return outputs.finish(check)


if __name__ == "__main__":
    sys.exit(main())
