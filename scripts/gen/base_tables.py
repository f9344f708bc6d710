"""What the fixed-base tables of the curve generators share: the layout of
their rows of generator multiples."""


def multiple_rows(base, add, rows=32, entries=8):
    """Row i, entry j = (j + 1) 256^i base, for a curve's affine addition
    add (which must also double)."""
    out = []
    row_base = base
    for _ in range(rows):
        row = [row_base]
        for _ in range(entries - 1):
            row.append(add(row[-1], row_base))
        out.append(row)
        for _ in range(8):  # 256 = 2^8
            row_base = add(row_base, row_base)
    return out
