#!/usr/bin/env python3
"""Deterministic sources for the ZARVO benchmark.

Every workload is written three times: as ZARVO source (.SRC), and as the
equivalent source for nasm (.asm, -f bin) and for GNU as (.s, .code16 with
Intel syntax). The three carry the same instructions in the same order; the
peers get the macros, conditional blocks, constants and data in their own
syntax, so that each assembler does the same work, not necessarily the same
bytes (the peers relax jumps, ZARVO keeps its fixed forms).

Workloads:
  mixed        realistic modules: EQU constants, EXT names, macros with
               parameters and & labels, procedures with labels, forward and
               backward short jumps, near jumps and calls, every instruction
               family, IF/ELSE/ENDIF, DB/DW with strings, DS, comments
  labels-asc   one label per line, names in ascending order
  labels-rand  the same labels defined in a shuffled order
  labels-none  the same instructions without any label
  nosym        a source that defines no symbol at all: instructions with
               numbers only, jumps relative to $, data, constant IF blocks

The same workload, length and seed always give the same bytes: the random
numbers come from a fixed xorshift generator, not from the random module.

Usage: python3 bench/generate.py WORKLOAD LINES OUTDIR [--seed N]
"""

import argparse
import os
import sys

WORKLOADS = ("mixed", "labels-asc", "labels-rand", "labels-none", "nosym")


class Rng:
    """xorshift64*: small, fast enough and identical on every Python."""

    def __init__(self, seed):
        self.state = (seed * 0x9E3779B97F4A7C15 + 0x632BE59BD9B4E019) & 0xFFFFFFFFFFFFFFFF or 1

    def next(self):
        x = self.state
        x ^= (x >> 12)
        x ^= (x << 25) & 0xFFFFFFFFFFFFFFFF
        x ^= (x >> 27)
        self.state = x
        return ((x * 0x2545F4914F6CDD1D) & 0xFFFFFFFFFFFFFFFF) >> 11

    def below(self, n):
        return self.next() % n

    def between(self, lo, hi):
        return lo + self.next() % (hi - lo + 1)

    def chance(self, percent):
        return self.next() % 100 < percent

    def choice(self, seq):
        return seq[self.next() % len(seq)]

    def weighted(self, table):
        total = sum(w for w, _ in table)
        r = self.next() % total
        for w, item in table:
            if r < w:
                return item
            r -= w
        return table[-1][1]

    def shuffle(self, items):
        for i in range(len(items) - 1, 0, -1):
            j = self.next() % (i + 1)
            items[i], items[j] = items[j], items[i]


# ---------------------------------------------------------------------------
# Operand rendering. Each operand knows its text in the three dialects.

REG16 = ("AX", "BX", "CX", "DX", "SI", "DI", "BP")
REG8 = ("AL", "BL", "CL", "DL", "AH", "BH", "CH", "DH")
SREG_SRC = ("ES", "DS", "SS", "CS")
SREG_DST = ("ES", "DS", "SS")


class Op:
    __slots__ = ("z", "n", "g")

    def __init__(self, z, n=None, g=None):
        self.z = z
        self.n = z.lower() if n is None else n
        self.g = z.lower() if g is None else g


def reg(name):
    return Op(name)


def num(value, form="dec"):
    """A constant in the written form of each dialect (value >= 0)."""
    if form == "hex":
        digits = "%X" % value
        z = ("0" + digits if digits[0] in "ABCDEF" else digits) + "H"
        return Op(z, z.lower(), "0x%x" % value)
    if form == "bin":
        digits = bin(value)[2:]
        return Op(digits + "B", digits + "b", "0b" + digits)
    return Op(str(value), str(value), str(value))


def signed(value):
    return Op(str(value), str(value), str(value))


def char(c):
    return Op("'%s'" % c, "'%s'" % c, "'%s'" % c)


def name_imm(name):
    """The address or value of a name as an immediate operand."""
    return Op(name, name, "offset " + name)


def const(name):
    """A constant defined by EQU or SET (an immediate in every dialect)."""
    return Op(name, name, name)


class Mem:
    """A memory operand: base/index registers, displacement, segment, size."""

    def __init__(self, regs="", disp=None, seg=None, size=None, var=None):
        self.regs = regs      # "", "BX", "BX+SI", ...
        self.disp = disp      # None or an int
        self.seg = seg        # None or "ES", "CS", "SS", "DS"
        self.size = size      # None, "BYTE", "WORD", "DWORD"
        self.var = var        # a name used as displacement or direct address

    def render(self, rng, need_size, peer_size=True):
        """ZARVO writes the size keyword when the statement needs it (and now
        and then when it does not); the peers always write the size."""
        size = self.size if (need_size or (self.size and rng.chance(30))) else None
        inner = self.regs
        disp_z = disp_p = ""
        if self.disp is not None:
            disp_z = disp_p = ("+%d" % self.disp) if self.disp >= 0 else ("%d" % self.disp)
        # ZARVO: several spellings of the same operand.
        if self.var and self.regs:
            z = "%s[%s%s]" % (self.var, inner, disp_z)
        elif self.var:
            z = self.var
        else:
            style = rng.below(10)
            if style == 0 and "+" in inner and self.disp is None:
                a, b = inner.split("+")
                z = "[%s][%s]" % (a, b)
            elif style == 1 and self.disp is not None and self.disp >= 0:
                z = "%d[%s]" % (self.disp, inner)
            else:
                z = "[%s%s]" % (inner, disp_z)
        seg_z = (self.seg + ":") if self.seg else ""
        if size:
            z = "%s PTR %s%s" % (size, seg_z, z)
        elif self.var and not self.regs and not self.seg:
            z = "DS:" + z
        else:
            z = seg_z + z
        # nasm
        body = inner.lower()
        if self.var:
            body = self.var + ("+" + body if body else "")
        body += disp_p
        n = "[%s%s]" % ((self.seg.lower() + ":") if self.seg else "", body)
        psize = self.size if peer_size else None
        if psize:
            n = {"BYTE": "byte ", "WORD": "word ", "DWORD": "dword "}[psize] + n
        # GNU as
        if self.var and self.regs:
            g = "%s[%s%s]" % (self.var, inner.lower(), disp_p)
        elif self.var:
            g = "[%s]" % self.var
        else:
            g = "[%s%s]" % (inner.lower(), disp_p)
        g = ((self.seg.lower() + ":") if self.seg else "") + g
        if psize:
            g = "%s ptr %s" % (psize.lower(), g)
        return Op(z, n, g)


def random_mem(rng, size=None, allow_seg=True, var=None):
    form = rng.weighted([
        (3, ("BX", None)), (3, ("SI", None)), (3, ("DI", None)),
        (4, ("BP", "s")), (4, ("BX", "s")), (3, ("SI", "s")), (3, ("DI", "s")),
        (3, ("BX+SI", None)), (2, ("BX+DI", "s")), (2, ("BP+SI", "s")),
        (2, ("BP+DI", "s")), (1, ("BX+SI", "l")), (1, ("BP", "l")),
    ])
    regs, disp_kind = form
    disp = None
    if disp_kind == "s":
        disp = rng.choice((2, 4, 6, 8, -2, -4, 1, 10, 127, -128, 0))
    elif disp_kind == "l":
        disp = rng.choice((128, 256, 1000, 4096, -129))
    if regs == "BP" and disp is None:
        disp = rng.choice((2, 4, 6, -2))
    seg = None
    if allow_seg and rng.chance(8):
        seg = rng.choice(("ES", "ES", "CS", "SS", "DS"))
    return Mem(regs, disp, seg, size, var)


# ---------------------------------------------------------------------------
# Output: three parallel sources.

class Out:
    def __init__(self):
        self.z = []
        self.n = []
        self.g = []

    def raw(self, z, n, g):
        """One ZARVO line and its peer lines (None: nothing for that peer)."""
        self.z.append(z)
        if n is not None:
            self.n.append(n)
        if g is not None:
            self.g.append(g)

    def lines(self):
        return len(self.z)


def lower_outside_quotes(text):
    out = []
    in_str = False
    for c in text:
        if c == "'":
            in_str = not in_str
            out.append(c)
        elif c == ";" and not in_str:
            out.append(text[len(out):])
            break
        else:
            out.append(c if in_str else c.lower())
    return "".join(out)


class Style:
    """How one module of the ZARVO source is typed."""

    def __init__(self, rng):
        self.indent = rng.choice(("\t", "\t", "        ", "    "))
        self.sep = rng.choice(("\t", " ", " "))
        self.lower = rng.chance(25)
        self.colon = not rng.chance(15)


class Writer:
    """Formats statements for the three dialects and appends them to Out."""

    def __init__(self, out, rng):
        self.out = out
        self.rng = rng
        self.style = Style(rng)

    def comment_text(self):
        return self.rng.choice(COMMENTS)

    def stmt(self, op, operands=(), label=None, comment=None, zop=None, nop=None, gop=None,
             ntext=None, gtext=None):
        """One statement. zop/nop/gop replace the mnemonic for a dialect,
        ntext/gtext the operand text of a peer."""
        st = self.style
        zo = ",".join(o.z for o in operands)
        no = ", ".join(o.n for o in operands) if ntext is None else ntext
        go = ", ".join(o.g for o in operands) if gtext is None else gtext
        zm = zop if zop is not None else op
        nm = nop if nop is not None else op.lower()
        gm = gop if gop is not None else op.lower()
        z = zm + (st.sep + zo if zo else "")
        if st.lower:
            z = lower_outside_quotes(z)
        n = "\t" + nm + (" " + no if no else "")
        g = "\t" + gm + (" " + go if go else "")
        if label:
            z = self.zlabel(label) + z
            n = label + ":" + n
            g = label + ":" + g
        else:
            z = st.indent + z
        if comment is None and self.rng.chance(22):
            comment = self.comment_text()
        if comment:
            z += "\t;" + comment
            n += "\t;" + comment
            g += "\t# " + comment
        self.out.raw(z, n, g)

    def zlabel(self, label):
        if self.style.colon:
            text = label + ":"
        else:
            text = label
        if self.style.lower and self.rng.chance(50):
            text = text.lower()
        pad = 8 - len(text)
        return text + ("\t" if pad <= 0 or self.style.indent == "\t" else " " * pad)

    def label_only(self, label):
        colon = ":" if self.style.colon or self.rng.chance(50) else ""
        self.out.raw(label + colon, label + ":", label + ":")

    def comment_line(self, text=None):
        text = text or self.comment_text()
        self.out.raw("; " + text, "; " + text, "# " + text)

    def blank(self):
        self.out.raw("", "", "")

    def directive(self, z, n, g):
        self.out.raw(z, n, g)


COMMENTS = (
    "save registers", "restore registers", "next character", "end of table?",
    "count down", "point to buffer", "clear direction flag", "wait for key",
    "read status", "mask the low bits", "set up the loop", "done?",
    "skip blanks", "convert to upper case", "advance the pointer",
    "compare with limit", "call the host routine", "return value in AX",
    "scale by two", "segment of the video buffer", "keep the carry",
    "low byte first", "store the result", "try again", "no match",
    "high byte", "adjust the stack", "flag set", "port status",
)

WORDS = (
    "LOOP", "NEXT", "DONE", "SKIP", "AGAIN", "FOUND", "EXIT", "CHECK",
    "SCAN", "COPY", "FILL", "STORE", "WAIT", "RETRY", "TEST", "HIT",
    "MISS", "EMPTY", "FULL", "CONT", "BACK", "OUT", "ZERO", "POS",
)

PROC_WORDS = (
    "GETKEY", "PUTSTR", "CLRSCR", "MOVBLK", "CMPSTR", "HEXOUT", "DECOUT",
    "SCROLL", "SETCUR", "READPORT", "BEEP", "DELAYMS", "CRC16", "SORT",
    "FIND", "UPCASE", "PARSE", "CHKSUM", "TICKS", "SWAPW",
)

MESSAGES = (
    "Press any key, please", "Disk error: retry/abort", "Done.",
    "it''s ready", "Value & mask", "Hello, world!", "Out of memory",
    "  blanks  inside ", "a/b/c;d", "Error 42 - see manual",
    "Loading...", "OK", "Quote '' inside",
)

CONDITIONS_JCC = ("JE", "JNE", "JZ", "JNZ", "JB", "JAE", "JBE", "JA", "JL",
                  "JGE", "JLE", "JG", "JS", "JNS", "JO", "JNO", "JP", "JNP",
                  "JPE", "JPO", "JNBE", "JNAE", "JNB", "JNA", "JNGE", "JNG",
                  "JNL", "JNLE")

# The peers have no JNAE/JNBE spellings problems, but nasm and GNU as both
# know every one of these; only the spelling case differs.


# ---------------------------------------------------------------------------
# Instruction families. Each picks operands and writes one statement.

class Code:
    """Instruction generator for one module (names come from the module)."""

    def __init__(self, w, rng, names):
        self.w = w
        self.rng = rng
        self.names = names   # dict with vars, consts, bufs, tabs or empty

    def imm16(self):
        rng = self.rng
        k = rng.below(10)
        if k < 4:
            return num(rng.between(0, 127))
        if k < 7:
            return num(rng.choice((0x1234, 0xB800, 0xFF00, 0x8000, 0x0F0F, 0xA000, 0x00FF)), "hex")
        if k < 8:
            return num(rng.between(128, 30000))
        if k < 9 and self.names.get("consts"):
            return const(rng.choice(self.names["consts"]))
        return num(rng.between(0, 255), "bin")

    def imm8(self):
        rng = self.rng
        k = rng.below(10)
        if k < 4:
            return num(rng.between(0, 127))
        if k < 7:
            return num(rng.choice((0x0F, 0xF0, 0x80, 0x7F, 0xFF, 0x20, 0x0D, 0x0A)), "hex")
        if k < 9:
            return char(rng.choice("AZaz09 #*+-"))
        return num(rng.between(0, 255), "bin")

    def var(self):
        v = self.names.get("vars")
        return self.rng.choice(v) if v else None

    def mem(self, size=None):
        rng = self.rng
        v = self.var()
        if v and rng.chance(20):
            if rng.chance(50):
                return Mem("", None, rng.choice((None, None, "ES")), size, v)
            return Mem(rng.choice(("BX", "SI", "DI", "BX+SI")), None, None, size, v)
        return random_mem(rng, size)

    # -- the families -----------------------------------------------------

    def mov(self):
        rng, w = self.rng, self.w
        k = rng.below(14)
        if k == 0:
            w.stmt("MOV", (reg(rng.choice(REG16)), reg(rng.choice(REG16))))
        elif k == 1:
            w.stmt("MOV", (reg(rng.choice(REG8)), reg(rng.choice(REG8))))
        elif k == 2:
            w.stmt("MOV", (reg(rng.choice(REG16)), self.imm16()))
        elif k == 3:
            w.stmt("MOV", (reg(rng.choice(REG8)), self.imm8()))
        elif k in (4, 5):
            m = self.mem("WORD")
            w.stmt("MOV", (reg(rng.choice(REG16)), m.render(rng, False)))
        elif k == 6:
            m = self.mem("BYTE")
            w.stmt("MOV", (reg(rng.choice(REG8)), m.render(rng, False)))
        elif k == 7:
            m = self.mem("WORD")
            w.stmt("MOV", (m.render(rng, False), reg(rng.choice(REG16))))
        elif k == 8:
            m = self.mem("BYTE")
            w.stmt("MOV", (m.render(rng, True), self.imm8()))
        elif k == 9:
            m = self.mem("WORD")
            w.stmt("MOV", (m.render(rng, True), self.imm16()))
        elif k == 10:
            w.stmt("MOV", (reg(rng.choice(SREG_DST)), reg(rng.choice(REG16))))
        elif k == 11:
            w.stmt("MOV", (reg(rng.choice(REG16)), reg(rng.choice(SREG_SRC))))
        elif k == 12 and self.names.get("addrs"):
            w.stmt("MOV", (reg(rng.choice(("SI", "DI", "BX", "DX"))), name_imm(rng.choice(self.names["addrs"]))))
        else:
            v = self.var()
            if v:
                w.stmt("MOV", (reg("AX"), Mem("", None, None, "WORD", v).render(rng, rng.chance(50))))
            else:
                w.stmt("MOV", (reg("AX"), Mem("SI", None, "ES", "WORD").render(rng, False)))

    def arith(self):
        rng, w = self.rng, self.w
        op = rng.choice(("ADD", "ADC", "SUB", "SBB", "CMP", "AND", "OR", "XOR"))
        k = rng.below(9)
        if k == 0:
            w.stmt(op, (reg(rng.choice(REG16)), reg(rng.choice(REG16))))
        elif k == 1:
            w.stmt(op, (reg(rng.choice(REG8)), reg(rng.choice(REG8))))
        elif k == 2:
            w.stmt(op, (reg(rng.choice(REG16)), num(rng.between(1, 100))))
        elif k == 3:
            w.stmt(op, (reg(rng.choice(("AX", "AL"))), self.imm8()))
        elif k == 4:
            w.stmt(op, (reg(rng.choice(REG16)), self.imm16()))
        elif k == 5:
            w.stmt(op, (reg(rng.choice(REG16)), self.mem("WORD").render(rng, False)))
        elif k == 6:
            w.stmt(op, (self.mem("WORD").render(rng, False), reg(rng.choice(REG16))))
        elif k == 7:
            w.stmt(op, (self.mem("BYTE").render(rng, True), self.imm8()))
        else:
            w.stmt(op, (self.mem("WORD").render(rng, True), signed(rng.choice((-1, 1, 2, -128, 127, 1000)))))

    def test(self):
        rng, w = self.rng, self.w
        k = rng.below(4)
        if k == 0:
            w.stmt("TEST", (reg("AL"), num(rng.choice((0x80, 0x01, 0x20, 0x0F)), "hex")))
        elif k == 1:
            w.stmt("TEST", (reg(rng.choice(REG16)), reg(rng.choice(REG16))))
        elif k == 2:
            w.stmt("TEST", (self.mem("BYTE").render(rng, True), num(rng.choice((1, 2, 4, 8)))))
        else:
            w.stmt("TEST", (reg(rng.choice(REG8)), self.mem("BYTE").render(rng, False)))

    def xchg(self):
        rng, w = self.rng, self.w
        k = rng.below(4)
        if k == 0:
            w.stmt("XCHG", (reg("AX"), reg(rng.choice(REG16[1:]))))
        elif k == 1:
            w.stmt("XCHG", (reg(rng.choice(REG8)), reg(rng.choice(REG8))))
        elif k == 2:
            w.stmt("XCHG", (reg(rng.choice(REG16)), self.mem("WORD").render(rng, False)))
        else:
            m = random_mem(rng, "WORD", False)
            r = reg(rng.choice(REG16))
            mr = m.render(rng, False)
            # ZARVO takes the register first; nasm calls only the form with
            # the memory first lockable. Both are the same bytes.
            w.stmt("LOCK", (r, mr), zop="LOCK XCHG", nop="lock xchg", gop="lock xchg",
                   ntext=mr.n + ", " + r.n, gtext=mr.g + ", " + r.g)

    def lea(self):
        rng, w = self.rng, self.w
        k = rng.below(4)
        if k <= 1:
            m = random_mem(rng, None, False)
            w.stmt("LEA", (reg(rng.choice(("SI", "DI", "BX", "DX"))), m.render(rng, False)))
        elif k == 2 and self.names.get("addrs"):
            m = Mem(rng.choice(("BX", "SI")), None, None, None, rng.choice(self.names["addrs"]))
            w.stmt("LEA", (reg(rng.choice(("SI", "DI"))), m.render(rng, False)))
        else:
            m = random_mem(rng, "DWORD", True)
            r = reg(rng.choice(("SI", "DI", "BX")))
            mr = m.render(rng, rng.chance(50))
            nm = m.render(rng, False, peer_size=False)
            w.stmt(rng.choice(("LDS", "LES")), (r, mr), ntext=r.n + ", " + nm.n)

    def inout(self):
        rng, w = self.rng, self.w
        k = rng.below(5)
        port = self.port()
        if k == 0:
            w.stmt("IN", (reg(rng.choice(("AL", "AX"))), reg("DX")))
        elif k == 1:
            w.stmt("IN", (reg("AL"), port))
        elif k == 2:
            w.stmt("OUT", (reg("DX"), reg(rng.choice(("AL", "AX")))))
        else:
            w.stmt("OUT", (port, reg("AL")))

    def port(self):
        ports = self.names.get("ports")
        if ports and self.rng.chance(50):
            return const(self.rng.choice(ports))
        return num(self.rng.choice((0x20, 0x21, 0x60, 0x61, 0x64, 0x40, 0x43)), "hex")


    def incdec(self):
        rng, w = self.rng, self.w
        op = rng.choice(("INC", "DEC"))
        k = rng.below(4)
        if k <= 1:
            w.stmt(op, (reg(rng.choice(REG16)),))
        elif k == 2:
            w.stmt(op, (reg(rng.choice(REG8)),))
        else:
            w.stmt(op, (self.mem(rng.choice(("BYTE", "WORD"))).render(rng, True),))

    def muldiv(self):
        rng, w = self.rng, self.w
        op = rng.choice(("MUL", "IMUL", "DIV", "IDIV", "NEG", "NOT"))
        k = rng.below(3)
        if k == 0:
            w.stmt(op, (reg(rng.choice(REG16)),))
        elif k == 1:
            w.stmt(op, (reg(rng.choice(REG8)),))
        else:
            w.stmt(op, (self.mem(rng.choice(("BYTE", "WORD"))).render(rng, True),))

    def pushpop(self):
        rng, w = self.rng, self.w
        k = rng.below(6)
        if k <= 2:
            r = rng.choice(REG16)
            w.stmt("PUSH", (reg(r),))
            w.stmt("POP", (reg(r),))
        elif k == 3:
            w.stmt("PUSH", (reg(rng.choice(("ES", "DS", "CS", "SS"))),))
            w.stmt("POP", (reg(rng.choice(SREG_DST)),))
        else:
            m = random_mem(rng, "WORD", True)
            w.stmt("PUSH", (m.render(rng, rng.chance(50)),))
            w.stmt("POP", (m.render(rng, rng.chance(50)),))

    def shift(self):
        rng, w = self.rng, self.w
        op = rng.choice(("SHL", "SAL", "SHR", "SAR", "ROL", "ROR", "RCL", "RCR"))
        k = rng.below(5)
        if k == 0:
            w.stmt(op, (reg(rng.choice(REG16)), Op("1")))
        elif k == 1:
            w.stmt(op, (reg(rng.choice(REG16)), reg("CL")))
        elif k == 2:
            w.stmt(op, (reg(rng.choice(REG8)), Op("1")))
        elif k == 3:
            w.stmt(op, (self.mem(rng.choice(("BYTE", "WORD"))).render(rng, True), reg("CL")))
        else:
            # ZARVO reads an omitted count as 1.
            r = reg(rng.choice(REG16))
            w.stmt(op, (r,), ntext=r.n + ", 1", gtext=r.g + ", 1")

    def noop(self):
        rng, w = self.rng, self.w
        op = rng.choice(("NOP", "CLC", "STC", "CMC", "CLD", "STD", "CLI", "STI",
                         "CBW", "CWD", "LAHF", "SAHF", "PUSHF", "POPF", "AAA",
                         "DAA", "AAS", "DAS", "AAM", "AAD", "XLAT", "WAIT", "HLT",
                         "INTO", "IRET"))
        if op == "XLAT":
            w.stmt(op, nop="xlatb", gop="xlat")
        elif op == "WAIT":
            w.stmt(op, nop="wait", gop="fwait")
        else:
            w.stmt(op)

    def string(self):
        rng, w = self.rng, self.w
        base = rng.choice(("MOVS", "CMPS", "SCAS", "LODS", "STOS"))
        width = rng.choice(("B", "W"))
        k = rng.below(6)
        peer = (base + width).lower()
        if k == 0:
            size = rng.choice(("BYTE", "B")) if width == "B" else rng.choice(("WORD", "W"))
            w.stmt(base, (Op(size),), nop=peer, gop=peer, ntext="", gtext="")
        elif k <= 2:
            w.stmt(base + width)
        else:
            rep = {"MOVS": ("REP",), "STOS": ("REP",), "LODS": ("REP",),
                   "CMPS": ("REPE", "REPZ", "REPNE", "REPNZ"),
                   "SCAS": ("REPE", "REPZ", "REPNE", "REPNZ")}[base]
            p = rng.choice(rep)
            w.stmt(p, (Op(base + width),), zop=p, nop=p.lower(), gop=p.lower())

    def esc(self):
        rng, w = self.rng, self.w
        number, peer = rng.choice(((13, "fldcw"), (15, "fnstcw")))
        m = random_mem(rng, None, False)
        mr = m.render(rng, False)
        w.stmt("ESC", (Op(str(number)), mr), nop=peer, gop=peer, ntext=mr.n, gtext="word ptr " + mr.g)

    def interrupt(self):
        rng, w = self.rng, self.w
        k = rng.below(4)
        if k == 0:
            w.stmt("INT", (Op("3"),), nop="int3", gop="int3", ntext="", gtext="")
        else:
            w.stmt("INT", (num(rng.choice((0x21, 0x10, 0x16, 0x13, 0x1A)), "hex"),))

    def indirect(self):
        rng, w = self.rng, self.w
        k = rng.below(6)
        if k == 0:
            w.stmt("CALL", (reg(rng.choice(("BX", "SI", "DI", "AX"))),))
        elif k == 1:
            m = random_mem(rng, "WORD", True)
            w.stmt(rng.choice(("CALL", "JMP")), (m.render(rng, True),))
        elif k == 2:
            m = random_mem(rng, "DWORD", True)
            op = rng.choice(("CALL", "JMP"))
            mr = m.render(rng, True)
            z = Op("FAR " + mr.z, "far " + mr.n.replace("dword ", ""), mr.g)
            w.stmt(op, (z,))
        elif k == 3:
            seg, off = rng.choice(((0xF000, 0xFFF0), (0x0040, 0x0010), (0xC800, 0x0005)))
            s, o = num(seg, "hex"), num(off, "hex")
            op = rng.choice(("CALL", "JMP"))
            w.stmt(op, (Op("FAR %s:%s" % (s.z, o.z), "%s:%s" % (s.n, o.n), "%s, %s" % (s.g, o.g)),),
                   gop="l" + op.lower())
        else:
            tabs = self.names.get("tabs")
            if tabs:
                m = Mem("BX", None, None, "WORD", rng.choice(tabs))
                w.stmt(rng.choice(("CALL", "JMP")), (m.render(rng, True),))
            else:
                w.stmt("CALL", (reg("BX"),))

    def external(self):
        rng, w = self.rng, self.w
        ext = self.names.get("exts")
        if not ext:
            return self.noop()
        k = rng.below(3)
        if k == 0:
            e = rng.choice(ext[:2])
            w.stmt("CALL", (Op(e, e, e),))
        elif k == 1:
            w.stmt("MOV", (reg(rng.choice(("AX", "BX", "SI"))), Op(ext[2], ext[2], "offset " + ext[2])))
        else:
            w.stmt("MOV", (reg("AX"), Mem("", None, None, "WORD", ext[2]).render(rng, True)))

    def expr(self):
        """Immediates that exercise the evaluator: operators, LO, HI, $."""
        rng, w = self.rng, self.w
        consts = self.names.get("consts")
        if not consts:
            return self.mov()
        a = rng.choice(consts)
        k = rng.below(4)
        if k == 0:
            e = Op("%s*2+1" % a, "%s*2+1" % a, "%s*2+1" % a)
            w.stmt("MOV", (reg(rng.choice(REG16)), e))
        elif k == 1:
            e = Op("LO %s" % a, "(%s & 0FFh)" % a, "(%s & 0xff)" % a)
            w.stmt("MOV", (reg(rng.choice(REG8)), e))
        elif k == 2:
            e = Op("HI (%s+100H)" % a, "(((%s+100h) >> 8) & 0FFh)" % a, "(((%s+0x100) >> 8) & 0xff)" % a)
            w.stmt("MOV", (reg(rng.choice(REG8)), e))
        else:
            e = Op("(%s-1)/2" % a, "(%s-1)/2" % a, "(%s-1)/2" % a)
            w.stmt("CMP", (reg(rng.choice(REG16)), e))

    def plain(self):
        f = self.rng.weighted(self.TABLE)
        f(self)

    TABLE = [
        (22, mov), (14, arith), (4, test), (3, xchg), (4, lea), (3, inout),
        (6, incdec), (4, muldiv), (5, pushpop), (5, shift), (6, noop),
        (3, string), (1, esc), (2, interrupt), (2, indirect), (2, external),
        (3, expr),
    ]


# ---------------------------------------------------------------------------
# The mixed workload.

GLOBAL_MACROS = ("SAVEREGS", "RESTREGS", "DOSCALL", "PUTC", "SETSEG")

# Macro bodies as templates: {0}, {1} are the parameters, {L} the label of
# one invocation, {h21} the number 21 hexadecimal; each dialect fills them in.
# A body line is (has label, mnemonic, ZARVO operands, GNU as operands or None
# when they are the ZARVO ones in lower case).
GLOBAL_MACRO_DEFS = (
    ("SAVEREGS", (), [(False, "PUSH", "AX", None), (False, "PUSH", "BX", None),
                      (False, "PUSH", "CX", None), (False, "PUSH", "DX", None)]),
    ("RESTREGS", (), [(False, "POP", "DX", None), (False, "POP", "CX", None),
                      (False, "POP", "BX", None), (False, "POP", "AX", None)]),
    ("DOSCALL", ("XFUNC",), [(False, "MOV", "AH,{0}", None), (False, "INT", "{h21}", None)]),
    ("PUTC", ("XCHR",), [(False, "MOV", "DL,{0}", None), (False, "MOV", "AH,2", None),
                         (False, "INT", "{h21}", None)]),
    ("SETSEG", ("XSEG", "XVAL"), [(False, "MOV", "AX,{1}", None), (False, "MOV", "{0},AX", None)]),
)


def module_macro_defs(m):
    """Macros of module m; their & labels carry the module number, so that
    the labels of two macros never meet."""
    return {
        "WAITB": ("WAITB%d" % m, ("XPORT", "XMASK"),
                  [(True, "IN", "AL,{0}", None), (False, "TEST", "AL,{1}", None),
                   (False, "JE", "{L}", None)], "W%dX&" % m),
        "MAXOF": ("MAXOF%d" % m, ("XFIRST", "XSECOND"),
                  [(False, "MOV", "AX,{0}", None), (False, "CMP", "AX,{1}", None),
                   (False, "JGE", "{L}", None), (False, "MOV", "AX,{1}", None),
                   (True, "NOP", "", None)], "M%dX&" % m),
        "CLRBUF": ("CLRBUF%d" % m, ("XBUF", "XLEN"),
                   [(False, "PUSH", "DI", None), (False, "PUSH", "CX", None),
                    (False, "MOV", "DI,{0}", "di, offset {0}"), (False, "MOV", "CX,{1}", None),
                    (False, "XOR", "AL,AL", None), (False, "CLD", "", None),
                    (False, "REP", "STOSB", None), (False, "POP", "CX", None),
                    (False, "POP", "DI", None)], None),
    }


def write_header(w, seed):
    w.comment_line("ZARVO benchmark source, mixed workload, seed %d" % seed)
    w.comment_line("generated; every line is plain 8086 source")
    w.blank()
    for name, value in (("DEBUG", 0), ("MODEL", 2), ("VIDEO", 1)):
        w.directive("%-8s EQU %d" % (name, value), "%%assign %s %d" % (name, value), ".equ %s, %d" % (name, value))
    for name, value in (("PUTCH", 0x200), ("GETCH", 0x210), ("HOSTVAR", 0x300)):
        w.directive("%-8s EXT" % name, "%s equ %d" % (name, value), ".equ %s, %d" % (name, value))
    w.blank()
    for name, formals, body in GLOBAL_MACRO_DEFS:
        write_macro(w, name, formals, body, None)


def write_macro(w, name, formals, body, label):
    st = w.style
    w.directive("%s%sMACRO%s%s" % (name, "\t" if len(name) < 8 else " ", " " if formals else "", ",".join(formals)),
                "%%macro %s %d" % (name, len(formals)),
                (".macro %s %s" % (name, ", ".join(f.lower() for f in formals))).rstrip())
    fill_z = {"L": label, "h21": "21H"}
    fill_n = {"L": "%%l", "h21": "21h"}
    fill_g = {"L": label.replace("&", "\\@") if label else None, "h21": "0x21"}
    for i, f in enumerate(formals):
        fill_z[str(i)] = f
        fill_n[str(i)] = "%%%d" % (i + 1)
        fill_g[str(i)] = "\\" + f.lower()

    def fill(template, table):
        out = template
        for key, value in table.items():
            if value is not None:
                out = out.replace("{%s}" % key, value)
        return out

    for has_label, op, zops, gops in body:
        z = (label + ":" if has_label else "") + st.indent + op + (" " + fill(zops, fill_z) if zops else "")
        peer_ops = zops.lower().replace(",", ", ").replace("{l}", "{L}")
        n = (fill_n["L"] + ":" if has_label else "") + "\t" + op.lower()
        g = (fill_g["L"] + ":" if has_label else "") + "\t" + op.lower()
        if zops:
            n += " " + fill(peer_ops, fill_n)
            g += " " + fill(gops if gops else peer_ops, fill_g)
        w.directive(z, n, g)
    w.directive(st.indent + "ENDM", "%endmacro", ".endm")


class Module:
    def __init__(self, gen, mid):
        self.gen = gen
        self.mid = mid
        self.rng = gen.rng
        self.w = Writer(gen.out, gen.rng)

    def uid_name(self, words):
        self.gen.uid += 1
        return "%s%d" % (self.rng.choice(words), self.gen.uid)

    def write(self, budget):
        rng, w, m = self.rng, self.w, self.mid
        # The code of all modules passes 64 KB; ZARVO's location counter is
        # 32 bits wide and its addresses are relative to the host's "*", but
        # the peers check every 16-bit field, so there every module is a
        # section (a segment) of its own that starts at offset 0.
        prev = self.gen.section
        self.gen.section = "m%d" % m
        w.directive("", "section m%d follows=%s vstart=0" % (m, prev),
                    '.section .m%d,"ax",@progbits' % m)
        w.comment_line("-" * 40)
        w.comment_line("module %d" % m)
        w.comment_line("-" * 40)
        cnt, size, mask, port, feat = ("CNT%d" % m, "SIZE%d" % m, "MASK%d" % m, "PORT%d" % m, "FEAT%d" % m)
        cval = rng.between(2, 60)
        w.directive("%s\tEQU\t%d" % (cnt, cval), "%%assign %s %d" % (cnt, cval), ".equ %s, %d" % (cnt, cval))
        w.directive("%s\tEQU\t%s*2+4" % (size, cnt), "%s equ %s*2+4" % (size, cnt), ".equ %s, %s*2+4" % (size, cnt))
        mval = rng.choice((0x0F, 0xF0, 0x3C, 0x80))
        mz = num(mval, "hex")
        w.directive("%s\tEQU\t%s" % (mask, mz.z), "%s equ %s" % (mask, mz.n), ".equ %s, %s" % (mask, mz.g))
        pval = rng.choice((0x60, 0x64, 0x61, 0x21, 0x40))
        pz = num(pval, "hex")
        w.directive("%s\tEQU\t%s" % (port, pz.z), "%s equ %s" % (port, pz.n), ".equ %s, %s" % (port, pz.g))
        fval = rng.below(2)
        w.directive("%s\tEQU\t%d" % (feat, fval), "%%assign %s %d" % (feat, fval), ".equ %s, %d" % (feat, fval))
        if rng.chance(30):
            w.directive("MODNO\tSET\t%d" % m, "%%assign MODNO %d" % m, "MODNO = %d" % m)
            self.gen.modno_defined = True
        self.flags = [("DEBUG", 0), ("MODEL", 2), ("VIDEO", 1), (feat, fval), (cnt, cval)]
        # Module macros with & labels; each is invoked at most 20 times a
        # pass, so that every invocation gets a capital letter.
        defs = module_macro_defs(m)
        kinds = ["WAITB"] + [k for k, p in (("MAXOF", 60), ("CLRBUF", 50)) if rng.chance(p)]
        self.macros = []
        for kind in kinds:
            name, formals, body, label = defs[kind]
            write_macro(w, name, formals, body, label)
            self.macros.append((name, kind))
        self.invocations = {name: 0 for name, _ in self.macros}
        modno = ["MODNO"] if self.gen.modno_defined else []
        # Names used by the code; the data labels are defined at the end of
        # the module, so the code refers to them forward.
        self.var_names = ["VAR%d" % m, "WVAL%d" % m]
        self.buf = "BUF%d" % m
        self.msg = "MSG%d" % m
        self.tab = "TAB%d" % m
        names = {
            "vars": self.var_names, "consts": [cnt, size, mask] + modno,
            "addrs": [self.buf, self.msg, self.tab, self.var_names[0]],
            "tabs": [self.tab], "ports": [port], "exts": ["PUTCH", "GETCH", "HOSTVAR"],
        }
        self.code = Code(w, rng, names)
        nprocs = rng.between(2, 5)
        self.procs = [self.uid_name(PROC_WORDS) for _ in range(nprocs)]
        start = self.gen.out.lines()
        per_proc = max(20, (budget - 40) // nprocs)
        for i, pname in enumerate(self.procs):
            self.write_proc(i, pname, per_proc)
        self.write_data()
        return self.gen.out.lines() - start

    def write_proc(self, index, pname, budget):
        rng, w = self.rng, self.w
        w.blank()
        w.comment_line("%s: procedure %d of module %d" % (pname, index + 1, self.mid))
        w.stmt("PUSH", (reg("BP"),), label=pname, comment="")
        w.stmt("MOV", (reg("BP"), reg("SP")))
        self.exit_label = self.uid_name(("EXIT", "LEAVE", "QUIT"))
        self.index = index
        start = self.gen.out.lines()
        while self.gen.out.lines() - start < budget:
            self.chunk(depth=0)
        if rng.chance(30):
            w.label_only(self.exit_label)
            w.stmt("POP", (reg("BP"),))
        else:
            w.stmt("POP", (reg("BP"),), label=self.exit_label)
        if rng.chance(30):
            w.stmt("RET", (num(rng.choice((2, 4, 6))),))
        else:
            w.stmt(rng.choice(("RET", "RET", "RET", "RETF")))

    def chunk(self, depth):
        rng = self.rng
        kind = rng.weighted([
            (40, "plain"), (12, "fwd"), (9, "loop"), (5 if depth == 0 else 0, "if"),
            (9, "macro"), (3, "string"), (5, "call"), (5, "comment"), (3, "near"),
        ])
        getattr(self, "chunk_" + kind)(depth)

    def chunk_plain(self, depth):
        for _ in range(self.rng.between(1, 3)):
            self.code.plain()

    def chunk_comment(self, depth):
        if self.rng.chance(50):
            self.w.comment_line()
        else:
            self.w.blank()

    def chunk_fwd(self, depth):
        rng, w = self.rng, self.w
        target = self.uid_name(WORDS)
        if rng.chance(50):
            w.stmt("CMP", (reg(rng.choice(("AL", "AX", "BX", "CL"))), self.code.imm8() if rng.chance(50) else num(rng.between(0, 9))))
        else:
            w.stmt("TEST", (reg("AL"), num(rng.choice((1, 2, 4, 0x80)), "hex")))
        jcc = rng.choice(CONDITIONS_JCC)
        w.stmt(jcc, (Op(target, target, target),))
        for _ in range(rng.between(1, 5)):
            self.code.plain()
        if rng.chance(35):
            w.label_only(target)
        else:
            self.labelled_plain(target)

    def labelled_plain(self, label):
        rng, w = self.rng, self.w
        k = rng.below(4)
        if k == 0:
            w.stmt("INC", (reg(rng.choice(REG16)),), label=label)
        elif k == 1:
            w.stmt("MOV", (reg(rng.choice(REG16)), reg(rng.choice(REG16))), label=label)
        elif k == 2:
            w.stmt("XOR", (reg("AX"), reg("AX")), label=label)
        else:
            w.stmt(rng.choice(("CLC", "STC", "NOP", "CLD")), label=label)

    def chunk_loop(self, depth):
        rng, w = self.rng, self.w
        top = self.uid_name(WORDS)
        w.stmt("MOV", (reg("CX"), const("CNT%d" % self.mid) if rng.chance(50) else num(rng.between(2, 200))))
        self.labelled_plain(top)
        for _ in range(rng.between(1, 4)):
            self.code.plain()
        if rng.chance(40) and depth == 0:
            self.chunk_macro(depth + 1)
        k = rng.below(5)
        t = Op(top, top, top)
        if k <= 1:
            w.stmt("LOOP", (t,))
        elif k == 2:
            w.stmt(rng.choice(("LOOPE", "LOOPZ", "LOOPNE", "LOOPNZ")), (t,))
        elif k == 3:
            w.stmt("DEC", (reg("CX"),))
            w.stmt(rng.choice(("JNZ", "JNE")), (t,))
        else:
            out = self.uid_name(WORDS)
            w.stmt("JCXZ", (Op(out, out, out),))
            w.stmt("DEC", (reg("CX"),))
            w.stmt("JMP", (Op("SHORT " + top, "short " + top, "short " + top),))
            w.label_only(out)

    def chunk_if(self, depth):
        rng, w = self.rng, self.w
        flag, value = rng.choice(self.flags)
        k = rng.below(4)
        if k == 0:
            cz, cn, cg = flag, flag, flag
        elif k == 1:
            cz, cn, cg = "%s=%d" % (flag, value), "%s=%d" % (flag, value), "%s == %d" % (flag, value)
        elif k == 2:
            cz, cn, cg = "NOT (%s=0)" % flag, "%s!=0" % flag, "%s != 0" % flag
        else:
            cz, cn, cg = "(%s AND 1)=0" % flag, "(%s & 1)=0" % flag, "(%s & 1) == 0" % flag
        ind = w.style.indent
        w.directive(ind + "IF\t" + cz, "%if " + cn, ".if " + cg)
        for _ in range(rng.between(1, 4)):
            self.chunk(depth + 1)
        if rng.chance(50):
            w.directive(ind + "ELSE", "%else", ".else")
            for _ in range(rng.between(1, 4)):
                self.chunk(depth + 1)
        w.directive(ind + "ENDIF", "%endif", ".endif")

    def chunk_macro(self, depth):
        rng, w = self.rng, self.w
        free = [(name, kind) for name, kind in self.macros if self.invocations[name] < 20]
        if free and rng.chance(60):
            name, kind = rng.choice(free)
            self.invocations[name] += 1
            if kind == "WAITB":
                args = [self.code.port(), num(rng.choice((1, 2, 0x20)), "hex")]
            elif kind == "MAXOF":
                args = [reg(rng.choice(("BX", "CX", "DX"))), self.code.imm16()]
            else:
                # The body writes the address form itself (offset for GNU as).
                args = [const(self.buf), const("SIZE%d" % self.mid)]
        else:
            name = rng.choice(GLOBAL_MACROS)
            if name == "DOSCALL":
                args = [num(rng.choice((0x09, 0x02, 0x4C, 0x30)), "hex")]
            elif name == "PUTC":
                args = [rng.choice((num(13), num(10), reg("AL"), num(0x20, "hex")))]
            elif name == "SETSEG":
                args = [reg(rng.choice(("ES", "DS"))), num(rng.choice((0xB800, 0xA000, 0x0040)), "hex")]
            else:
                args = []
        st = w.style
        zo = ",".join(a.z for a in args)
        z = st.indent + name + (st.sep + zo if args else "")
        if st.lower:
            z = lower_outside_quotes(z)
        n = "\t" + name + (" " + ", ".join(a.n for a in args) if args else "")
        g = "\t" + name + (" " + ", ".join(a.g for a in args) if args else "")
        w.directive(z, n, g)

    def chunk_string(self, depth):
        rng, w = self.rng, self.w
        w.stmt("MOV", (reg("SI"), name_imm(self.msg)))
        w.stmt("MOV", (reg("DI"), name_imm(self.buf)))
        w.stmt("MOV", (reg("CX"), const("SIZE%d" % self.mid)))
        w.stmt(rng.choice(("CLD", "CLD", "STD")))
        self.code.string()

    def chunk_call(self, depth):
        rng, w = self.rng, self.w
        others = [p for i, p in enumerate(self.procs) if i != self.index]
        if others and rng.chance(60):
            p = rng.choice(others)
            w.stmt("CALL", (Op(p, p, p),))
        elif rng.chance(50):
            self.code.external()
        else:
            self.code.indirect()

    def chunk_near(self, depth):
        w = self.w
        w.stmt("JMP", (Op(self.exit_label, "near " + self.exit_label, "near ptr " + self.exit_label),))

    def write_data(self):
        rng, w, m = self.rng, self.w, self.mid
        w.blank()
        w.comment_line("data of module %d" % m)
        for v in self.var_names:
            val = self.code.imm16()
            w.stmt("DW", (val,), label=v, nop="dw", gop=".word")
        text = rng.choice(MESSAGES)
        zs = "'%s'" % text
        ns = '"%s"' % text.replace("''", "'")
        gs = '"%s"' % text.replace("''", "'")
        tail = rng.choice(((13, 10, 0), (0,), (13, 10, 36), ()))
        zt = "".join(",%d" % b for b in tail)
        w.directive(self.msg + ":\tDB\t" + zs + zt,
                    self.msg + ":\tdb " + ns + zt.replace(",", ", "),
                    self.msg + ":\t.ascii " + gs + ("; .byte " + ", ".join(str(b) for b in tail) if tail else ""))
        ln = "LEN%d" % m
        w.directive(ln + "\tEQU\t$-" + self.msg, ln + " equ $-" + self.msg, ".equ " + ln + ", .-" + self.msg)
        items = self.procs[:]
        w.directive(self.tab + ":\tDW\t" + ",".join(items),
                    self.tab + ":\tdw " + ", ".join(items), self.tab + ":\t.word " + ", ".join(items))
        nbytes = rng.between(3, 14)
        vals = [rng.below(256) for _ in range(nbytes)]
        w.directive("KEYS%d\tDB\t%s" % (m, ",".join(str(v) for v in vals)),
                    "KEYS%d:\tdb %s" % (m, ", ".join(str(v) for v in vals)),
                    "KEYS%d:\t.byte %s" % (m, ", ".join(str(v) for v in vals)))
        if rng.chance(40):
            w.directive("PAIR%d:\tDW\t'AB',1234H,-1" % m, "PAIR%d:\tdw 'BA', 1234h, -1" % m,
                        "PAIR%d:\t.word 0x4142, 0x1234, -1" % m)
        w.directive(self.buf + ":\tDS\tSIZE%d" % m, self.buf + ":\ttimes SIZE%d db 0" % m,
                    self.buf + ":\t.skip SIZE%d" % m)


class MixedGen:
    def __init__(self, seed):
        self.seed = seed
        self.rng = Rng(seed)
        self.out = Out()
        self.uid = 0
        self.modno_defined = False
        self.section = ".text"

    def run(self, lines):
        w = Writer(self.out, self.rng)
        write_header(w, self.seed)
        mid = 0
        # Modules of a few hundred lines until the source is nearly full; the
        # rest is filled with plain statements so that the line count is exact.
        while self.out.lines() < lines - 700:
            mid += 1
            Module(self, mid).write(self.rng.between(150, 450))
        filler = Writer(self.out, self.rng)
        code = Code(filler, self.rng, {})
        filler.directive("", "section tail follows=%s vstart=0" % self.section,
                         '.section .tail,"ax",@progbits')
        filler.comment_line("tail")
        while self.out.lines() < lines - 1:
            before = self.out.lines()
            code.plain()
            if self.out.lines() > lines - 1:
                # A family wrote two statements; drop the peers' lines too by
                # rewriting the last pair as one no-operand statement.
                for lst in (self.out.z, self.out.n, self.out.g):
                    del lst[before:]
                filler.stmt("NOP")
        self.out.raw("\tEND", "", "")
        return self.out


# ---------------------------------------------------------------------------
# Label and symbol-free workloads.

def gen_labels(lines, seed, order):
    """lines - 2 statements, each with a label (or none for the twin)."""
    rng = Rng(seed)
    count = lines - 2
    names = ["L%07d" % i for i in range(count)]
    if order == "rand":
        rng.shuffle(names)
    out = Out()
    out.raw("; labels workload (%s), %d labels" % (order, count), "; labels", "# labels")
    for i in range(count):
        if i % 2 == 0 or i == 0:
            z_op, n_op, g_op = "ADD\tAX,BX", "add ax, bx", "add ax, bx"
        else:
            if order == "none":
                z_op, n_op, g_op = "JNE\t$-2", "jne $-2", "jne .-2"
            else:
                p = names[i - 1]
                z_op, n_op, g_op = "JNE\t" + p, "jne " + p, "jne " + p
        if order == "none":
            out.raw("\t" + z_op, "\t" + n_op, "\t" + g_op)
        else:
            out.raw(names[i] + ":\t" + z_op, names[i] + ":\t" + n_op, names[i] + ":\t" + g_op)
    out.raw("\tEND", "", "")
    return out


def gen_nosym(lines, seed):
    """No label, EQU, SET, EXT or macro: memory must not grow with length."""
    rng = Rng(seed)
    out = Out()
    w = Writer(out, rng)
    code = Code(w, rng, {})
    w.comment_line("symbol-free workload")
    while out.lines() < lines - 1:
        before = out.lines()
        k = rng.below(100)
        if k < 70:
            code.plain()
        elif k < 76:
            d = rng.choice((2, 4, -2, 6))
            jcc = rng.choice(CONDITIONS_JCC[:20] + ("LOOP", "JCXZ"))
            z = "$%+d" % d
            w.stmt(jcc, (Op(z, z, z.replace("$", ".")),))
        elif k < 80:
            vals = [rng.below(256) for _ in range(rng.between(1, 12))]
            w.directive(w.style.indent + "DB\t" + ",".join(map(str, vals)), "\tdb " + ", ".join(map(str, vals)),
                        "\t.byte " + ", ".join(map(str, vals)))
        elif k < 82:
            text = rng.choice(MESSAGES)
            w.directive(w.style.indent + "DB\t'%s',0" % text, '\tdb "%s", 0' % text.replace("''", "'"),
                        '\t.ascii "%s"; .byte 0' % text.replace("''", "'"))
        elif k < 84:
            vals = [rng.below(65536) for _ in range(rng.between(1, 6))]
            w.directive(w.style.indent + "DW\t" + ",".join(map(str, vals)), "\tdw " + ", ".join(map(str, vals)),
                        "\t.word " + ", ".join(map(str, vals)))
        elif k < 85:
            n = rng.between(1, 24)
            w.directive(w.style.indent + "DS\t%d" % n, "\ttimes %d db 0" % n, "\t.skip %d" % n)
        elif k < 89:
            if out.lines() + 4 < lines - 1:
                cond = rng.below(2)
                w.directive("\tIF\t%d" % cond, "%%if %d" % cond, ".if %d" % cond)
                code.plain()
                w.directive("\tELSE", "%else", ".else")
                code.plain()
                w.directive("\tENDIF", "%endif", ".endif")
        elif k < 95:
            w.comment_line()
        else:
            w.blank()
        if out.lines() > lines - 1:
            for lst in (out.z, out.n, out.g):
                del lst[before:]
            w.stmt("NOP")
    out.raw("\tEND", "", "")
    return out


def generate(workload, lines, seed=1):
    """Returns (zarvo, nasm, gas) source texts for the workload."""
    if workload == "mixed":
        out = MixedGen(seed).run(lines)
    elif workload.startswith("labels-"):
        out = gen_labels(lines, seed, workload.split("-")[1])
    elif workload == "nosym":
        out = gen_nosym(lines, seed)
    else:
        raise ValueError("unknown workload " + workload)
    zarvo = "\r\n".join(out.z) + "\r\n"
    nasm = "\tbits 16\n\tcpu 8086\n" + "\n".join(out.n) + "\n"
    gas = "\t.code16\n\t.intel_syntax noprefix\n" + "\n".join(out.g) + "\n"
    return zarvo, nasm, gas


def write_workload(workload, lines, outdir, seed=1, basename=None):
    """Writes BASE.SRC, BASE.asm and BASE.s; returns their paths."""
    basename = basename or workload
    os.makedirs(outdir, exist_ok=True)
    texts = generate(workload, lines, seed)
    paths = []
    for text, ext in zip(texts, (".SRC", ".asm", ".s")):
        path = os.path.join(outdir, basename + ext)
        with open(path, "w", newline="", encoding="latin-1") as f:
            f.write(text)
        paths.append(path)
    return paths


def main(argv):
    ap = argparse.ArgumentParser(description="Write a benchmark workload for ZARVO, nasm and GNU as.")
    ap.add_argument("workload", choices=WORKLOADS)
    ap.add_argument("lines", type=int, help="lines of the ZARVO source")
    ap.add_argument("outdir")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--name", help="base name of the files (default: the workload)")
    args = ap.parse_args(argv)
    for p in write_workload(args.workload, args.lines, args.outdir, args.seed, args.name):
        print(p)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
