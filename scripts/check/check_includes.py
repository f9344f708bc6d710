#!/usr/bin/env python3
"""Every #include in the tree must name a standard header, one of ours, or,
by folder, a header the folder may use: the stand-ins are built over POSIX;
tests and benchmarks may use the test frameworks (Valgrind's client
requests among them) and the independent reference libraries. Quoted
includes run only down the layers (LAYERS, MAY_INCLUDE): an include
against an arrow of the table fails. Public
headers (include/korvane/, include/quorix/), the interface headers and
the system's SDK (platform/sdk/) are what a program gets, so they reach
nothing outside the table. The x86-64 host's own code lives in x86_64/
folders: elsewhere the compiler's x86 built-ins and x86 assembly are
refused. A header under crypto/<module>/ is that module's own
(module_private_reach): what other modules need of it lives in
include/internal/. Inside the toolkit, quoted includes run only down its
four levels (TOOLKIT_LEVELS, toolkit_level_reach): base, key arithmetic,
envelope and key glue, PKI.

usage: check_includes.py [TREE]   (default: this repository)"""
import re
import sys
from pathlib import Path

STD_CXX = set("""algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono
cinttypes climits clocale cmath codecvt compare complex concepts condition_variable coroutine csetjmp csignal
cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception execution filesystem
format forward_list fstream functional future initializer_list iomanip ios iosfwd iostream istream iterator latch
limits list locale map memory memory_resource mutex new numbers numeric optional ostream queue random ranges ratio
regex scoped_allocator semaphore set shared_mutex source_location span sstream stack stdexcept stop_token streambuf
string string_view syncstream system_error thread tuple type_traits typeindex typeinfo unordered_map unordered_set
utility valarray variant vector version""".split())
STD_C = set("""assert.h ctype.h errno.h fenv.h float.h inttypes.h iso646.h limits.h locale.h math.h setjmp.h
signal.h stdalign.h stdarg.h stdatomic.h stdbool.h stddef.h stdint.h stdio.h stdlib.h string.h tgmath.h time.h
uchar.h wchar.h wctype.h""".split())
POSIX = set("""dlfcn.h link.h elf.h pthread.h unistd.h fcntl.h sys/types.h sys/stat.h sys/time.h sys/socket.h
sys/select.h netinet/in.h netinet/tcp.h arpa/inet.h netdb.h poll.h dirent.h time.h sched.h
sanitizer/asan_interface.h sanitizer/lsan_interface.h sys/random.h sys/ioctl.h sys/auxv.h""".split())
# The compiler's own x86 intrinsics, for the toolkit's host vector code in
# its x86_64/ folders, which only that host compiles.
COMPILER_X86 = {"immintrin.h"}
TEST_LIBS = re.compile(r"^(gtest/|gmock/|benchmark/|nettle/|gmp\.h|sodium\.h|sodium/|gnutls/(gnutls|abstract|x509|x509-ext|crypto|ocsp|pkcs7|dtls)\.h|valgrind/memcheck\.h)")

ROOT = Path(__file__).resolve().parent.parent.parent
SDK = "platform/sdk"

# The layers, from the bottom, by folder: the platform stand-ins (the SDK a
# program includes is a layer of its own), the runtime layer (the only code
# that talks to the platform), the toolkit with its public headers, the
# providers, TLS and QUIC, and the library's shell. The library's own public
# numbers (tags, slots) and the interface headers are layers of their own.
# A folder matches the first layer that names it.
LAYERS = {
    "sdk": (SDK,),
    "platform": ("platform",),
    "runtime": ("runtime",),
    "toolkit": ("crypto", "include/internal"),
    "public": ("include/korvane",),
    "numbers": ("include/quorix",),
    "interfaces": ("include/interfaces", "include/inline4", "include/proto"),
    "providers": ("providers",),
    "ssl": ("ssl",),
    "frame": ("frame",),
}
# Which layer may include which. Public headers include only public headers;
# folders not named here (tests, benchmarks, fuzz targets, examples,
# scripts) may include anything of ours.
BELOW_PROVIDERS = ("providers", "toolkit", "public", "runtime")
PLATFORM = ("platform", "sdk")
MAY_INCLUDE = {
    "sdk": PLATFORM,
    "platform": PLATFORM,
    "runtime": ("runtime", "numbers") + PLATFORM,
    "toolkit": ("toolkit", "public", "runtime"),
    "public": ("public",),
    "numbers": ("numbers", "public"),
    "interfaces": ("interfaces", "numbers", "public", "sdk"),
    "providers": BELOW_PROVIDERS,
    "ssl": ("ssl",) + BELOW_PROVIDERS,
    "frame": ("frame", "ssl", "numbers") + PLATFORM + BELOW_PROVIDERS,
}
# What a program gets: these layers reach nothing outside the table either.
CLOSED = ("sdk", "public", "numbers", "interfaces")
# The layers above the runtime that reach it only through its one header;
# the shell also uses the registry and the bases directly.
RUNTIME_HEADER = "runtime/runtime.h"
THROUGH_RUNTIME_HEADER = ("toolkit", "providers", "ssl")
INC = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


# The x86-64 host's own code stays in its x86_64/ folders: outside them no
# x86 built-in of the compiler, and no asm statement but an empty template
# (an optimisation barrier) or one of the PowerPC templates listed here, the
# template read through a macro of the same file where it names one. A list
# of what may stand there, not of x86 mnemonics: such a list always misses
# one (addq, bsrq, "lock; xaddq").
X86_BUILTIN = re.compile(r"\b__builtin_ia32_\w+")
ASM_START = re.compile(r"\b(?:__asm__|__asm|asm)\s*(?:__volatile__|volatile)?\s*(?:goto\s*)?\(")
STRING = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
POWERPC_TEMPLATES = {
    "mffs %0",  # the FPU's rounding mode, saved (poly1305)
    "mtfsfi 7, 1",  # and set toward zero
    "mtfsf 0xff, %0",  # and put back
    "mfvrsave %0",  # the vector registers in use, saved (chacha)
    "mtvrsave %0",  # and set
    ".long 0x10000484",  # vor v0,v0,v0: the vector unit's probe (tests)
}
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)


def asm_template(text, start):
    """The string literals of an asm statement's template: from its opening
    parenthesis to the first colon or closing parenthesis at its own depth,
    with a macro of the file in their place where the template names one."""
    depth, i, parts = 1, start, []
    while i < len(text) and depth > 0:
        c = text[i]
        if c == '"':
            m = STRING.match(text, i)
            parts.append(m.group(1) if m else "")
            i = m.end() if m else i + 1
            continue
        if c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
        elif c == ":" and depth == 1 and text[i:i + 2] != "::":
            break
        elif c.isalpha() or c == "_":
            word = re.match(r"\w+", text[i:]).group(0)
            macro = re.search(r"^\s*#\s*define\s+" + word + r"\b(.*?)(?<!\\)$", text, re.M | re.S)
            if macro:
                parts.extend(STRING.findall(macro.group(1)))
            i += len(word)
            continue
        i += 1
    return "\n".join(parts)


def x86_outside_wing(path, text):
    """What of the x86-64 host's own code a file outside x86_64/ holds."""
    if "x86_64" in path.relative_to(ROOT).parts[:-1]:
        return []
    code = COMMENT.sub(" ", text)
    rel = path.relative_to(ROOT)
    found = [f"{rel}: {m.group(0)} outside an x86_64/ folder" for m in X86_BUILTIN.finditer(code)]
    for m in ASM_START.finditer(code):
        template = asm_template(code, m.end())
        if template and template not in POWERPC_TEMPLATES:
            found.append(f"{rel}: assembly outside an x86_64/ folder and not a listed PowerPC template: "
                         f"\"{template.splitlines()[0]}\"")
    return found


def allowed_system(path, name):
    parts = path.relative_to(ROOT).parts
    top = parts[0]
    if name in STD_CXX or name in STD_C:
        return True
    if top == "platform" and name in POSIX:
        return True
    if top == "crypto" and "x86_64" in parts[:-1] and name in COMPILER_X86:
        return True
    if top in ("tests", "bench") and (TEST_LIBS.match(name) or name in POSIX):
        return True
    return False


def layer_of(path):
    rel = path.relative_to(ROOT).as_posix()
    for layer, folders in LAYERS.items():
        if any(rel == f or rel.startswith(f + "/") for f in folders):
            return layer
    return None


def resolve(p, name):
    """The file a quoted include names: beside the including file, then on
    the include path (the tree, include/, the SDK, tests/)."""
    for base in (p.parent, ROOT, ROOT / "include", ROOT / SDK, ROOT / "tests"):
        if (base / name).exists():
            return (base / name).resolve()
    return None


# A module's own headers: those under crypto/<module>/ (the core's are the
# headers directly under crypto/). The module's files include them, and
# the tests and benchmarks, which look inside the modules they measure.
PRIVATE_ROOT = "crypto"
MAY_LOOK_INSIDE = ("tests", "bench")


def module_of(rel):
    parts = rel.split("/")
    if parts[0] != PRIVATE_ROOT:
        return None
    return PRIVATE_ROOT + "/" + parts[1] if len(parts) > 2 else PRIVATE_ROOT


def module_private_reach(p, target):
    """The report for a module's own header included from outside it, else
    None."""
    if not target.is_relative_to(ROOT):
        return None
    rel = p.relative_to(ROOT).as_posix()
    owner = module_of(target.relative_to(ROOT).as_posix())
    if owner is None or rel.split("/")[0] in MAY_LOOK_INSIDE or module_of(rel) == owner:
        return None
    return f"{rel}: \"{target.relative_to(ROOT).as_posix()}\" is {owner}/'s own header"


# The toolkit's own order, from the bottom: the base (core, codec, I/O,
# symmetric primitives, method fetch, random generation), the key
# arithmetic, the envelope with the key glue, and PKI. A file of the toolkit
# may include headers of its own level or below only, so that a
# certificate check runs down through the envelope into the arithmetic and
# never back up. Each level names its folders (or single files) under
# crypto/ and the stems of its headers under include/internal/: a header
# belongs to the level naming the longest prefix of its name (a folder's
# name counts, so include/internal/rsa_gen.h is arithmetic), and one no
# level names is base. In the arithmetic, a file or header whose name
# carries a glue suffix (_ameth, _pmeth, _ctrl, _pkcs8, _backend) is key
# glue: it binds the key to the envelope, and sits with it.
TOOLKIT_LEVELS = (
    ("base",
     ("crypto", "crypto/aes", "crypto/aria", "crypto/asn1", "crypto/async", "crypto/bf", "crypto/bio",
      "crypto/blake2", "crypto/buffer", "crypto/camellia", "crypto/cast", "crypto/chacha", "crypto/cmac",
      "crypto/comp", "crypto/conf", "crypto/des", "crypto/dso", "crypto/engine", "crypto/err",
      "crypto/hashtable", "crypto/hmac", "crypto/http", "crypto/idea", "crypto/lhash", "crypto/md2",
      "crypto/md4", "crypto/md5", "crypto/mdc2", "crypto/modes", "crypto/objects", "crypto/packet",
      "crypto/poly1305", "crypto/property", "crypto/rand", "crypto/rc2", "crypto/rc4", "crypto/rc5",
      "crypto/ripemd", "crypto/seed", "crypto/sha", "crypto/sha3", "crypto/siphash", "crypto/sm3",
      "crypto/sm4", "crypto/stack", "crypto/txt_db", "crypto/ui", "crypto/whrlpool"),
     # Records of the codec that carry a certificate-sounding name; the
     # method fetch and the generator method that random generation and
     # every operation stand on; Base64; derivations through the public
     # KDF calls and the suite tables and labelled steps that the DH-based
     # KEM takes from HPKE.
     ("x509_algor", "x509_attribute", "evp_fetch", "evp_rand", "evp_encode", "kdf_derive", "hpke_util")),
    ("key arithmetic",
     ("crypto/bn", "crypto/dh", "crypto/dsa", "crypto/ec", "crypto/ffc", "crypto/rsa", "crypto/sm2",
      "crypto/srp", "crypto/deterministic_nonce.cc", "crypto/ifc_ffc_secbits.cc",
      # the x86-64 host's choice of its word and ladder routines
      "crypto/x86_64"),
     ("bignum", "curve25519", "curve448", "deterministic_nonce", "ecx", "ecp", "ifc_ffc")),
    ("envelope and key glue",
     ("crypto/evp", "crypto/encode_decode", "crypto/hpke"),
     # The key-method record and its registry's digest of an item, the
     # coder chains, and the envelope's helpers that carry no module name.
     ("asn1_method", "asn1_digest", "decoder", "encoder", "pbe", "pbkdf2", "pkey_der", "pmeth_common",
      "smime_caps", "md_filter", "rc2_version", "rc4_hmac_md5", "seed_int_modes", "block_fn_adapter",
      "chunked_modes")),
    ("PKI",
     ("crypto/x509", "crypto/x509v3", "crypto/pkcs7", "crypto/pkcs12", "crypto/cms", "crypto/ocsp",
      "crypto/ts", "crypto/ct", "crypto/cmp", "crypto/crmf", "crypto/ess", "crypto/pem", "crypto/store"),
     ("dane", "key_blob")),
)
KEY_GLUE = re.compile(r"_(?:ameth|pmeth|ctrl|pkcs8|backend)(?:_|$)")
ARITHMETIC = 1
SHARED_HEADERS = "include/internal"
# The hubs that reach up by their nature: each file, the headers above its
# level it includes, and why. An entry the tree no longer needs is
# reported, so the list only shrinks.
LEVEL_EXEMPT = {
    "crypto/init.cc": (("ec", "evp_md", "store"), "the library's end runs every module's clean-up"),
    "crypto/context.cc": (("decoder",), "a library context holds the decoders' cache"),
    "crypto/provider_core.cc": (("decoder", "encoder", "store"),
                                "a provider's coming and going flushes every method store"),
    "crypto/asn1/item_list.cc": (("cms", "ocsp"), "the list of items names every item, the message syntax's "
                                 "and the status messages' inner types too"),
    "crypto/engine/tb_selectors.cc": (("asn1_method",), "the engine table sits beneath the keys that bind an "
                                      "engine, yet hands out the key-method records an engine offers"),
    "crypto/ec/ec_ameth.cc": (("x509_pubkey",), "a key read from a public-key info takes its library context "
                              "from it"),
}
exempt_used = set()
unplaced = set()


def toolkit_level(rel):
    """The index in TOOLKIT_LEVELS of a toolkit file, or None outside the
    toolkit's crypto/ and include/internal/."""
    path = Path(rel)
    stem = path.stem
    if rel.startswith(SHARED_HEADERS + "/"):
        best, level = -1, 0
        for i, (_, folders, stems) in enumerate(TOOLKIT_LEVELS):
            for name in stems + tuple(f.rsplit("/", 1)[1] for f in folders if "/" in f):
                if (stem == name or stem.startswith(name + "_")) and len(name) > best:
                    best, level = len(name), i
    elif rel.split("/")[0] == PRIVATE_ROOT:
        matches = [(len(f), i) for i, (_, folders, _) in enumerate(TOOLKIT_LEVELS) for f in folders
                   if rel == f or (rel.startswith(f + "/") and (f != PRIVATE_ROOT or len(path.parts) == 2))]
        if not matches:
            return None
        level = max(matches)[1]
    else:
        return None
    return level + 1 if level == ARITHMETIC and KEY_GLUE.search(stem) else level


def toolkit_level_reach(p, target):
    """The report for an include that climbs the toolkit's levels, else
    None."""
    if not target.is_relative_to(ROOT):
        return None
    rel, trel = p.relative_to(ROOT).as_posix(), target.relative_to(ROOT).as_posix()
    mine, theirs = toolkit_level(rel), toolkit_level(trel)
    if mine is None and rel.split("/")[0] == PRIVATE_ROOT and module_of(rel) not in unplaced:
        unplaced.add(module_of(rel))
        return f"{module_of(rel)}/ is in none of the toolkit's levels"
    if mine is None or theirs is None or theirs <= mine:
        return None
    if rel in LEVEL_EXEMPT and target.stem in LEVEL_EXEMPT[rel][0] and trel.startswith(SHARED_HEADERS + "/"):
        exempt_used.add((rel, target.stem))
        return None
    return f"{rel}: \"{trel}\": {TOOLKIT_LEVELS[mine][0]} may not include {TOOLKIT_LEVELS[theirs][0]}"


def main():
    global ROOT
    if len(sys.argv) > 1:
        ROOT = Path(sys.argv[1]).resolve()
    bad = []
    files = sorted(p for ext in ("*.h", "*.hh", "*.c", "*.cc", "*.inc") for p in ROOT.rglob(ext))
    files = [p for p in files if not any(part.startswith("build") or part.startswith(".") for part in p.relative_to(ROOT).parts)]
    if ROOT == Path(__file__).resolve().parent.parent.parent:
        # fixtures are trees of their own (a trees/ folder in the tests),
        # checked by their own tests
        files = [p for p in files if not (p.relative_to(ROOT).parts[0] == "tests"
                                          and "trees" in p.relative_to(ROOT).parts[1:-1])]
    for p in files:
        layer = layer_of(p)
        text = p.read_text(errors="replace")
        bad.extend(x86_outside_wing(p, text))
        for kind, name in INC.findall(text):
            if kind == '"':
                target = resolve(p, name)
                if target is None:
                    bad.append(f"{p.relative_to(ROOT)}: \"{name}\" is not one of ours")
                    continue
                # An arrow against the layers is the more telling report.
                reached = layer_of(target) if target.is_relative_to(ROOT) else None
                if layer is not None and reached is not None and reached not in MAY_INCLUDE[layer]:
                    bad.append(f"{p.relative_to(ROOT)}: \"{name}\": {layer} may not include {reached}")
                elif (layer in THROUGH_RUNTIME_HEADER and reached == "runtime"
                      and target != (ROOT / RUNTIME_HEADER).resolve()):
                    bad.append(f"{p.relative_to(ROOT)}: \"{name}\": {layer} reaches the runtime only through {RUNTIME_HEADER}")
                elif layer in CLOSED and reached is None:
                    bad.append(f"{p.relative_to(ROOT)}: \"{name}\" is not a header a program gets")
                elif (private := module_private_reach(p, target)) is not None:
                    bad.append(private)
                elif (climb := toolkit_level_reach(p, target)) is not None:
                    bad.append(climb)
            elif not allowed_system(p, name):
                bad.append(f"{p.relative_to(ROOT)}: <{name}> is not allowed here")
    if ROOT == Path(__file__).resolve().parent.parent.parent:
        bad.extend(f"{rel}: \"{SHARED_HEADERS}/{stem}.h\" is exempt from the toolkit's levels but not included"
                   for rel, (stems, _) in LEVEL_EXEMPT.items() for stem in stems if (rel, stem) not in exempt_used)
    for b in bad:
        print(b)
    print(f"{len(files)} files checked, {len(bad)} bad includes")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
