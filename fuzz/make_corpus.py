#!/usr/bin/env python3
"""Rebuilds the seed corpus of the fuzz target from the project's own sources:
the golden cases, the examples and the statements of the table-driven tests.
Each seed is one option byte (bit 0: Pascal, bit 1: source as comment, bit 2:
errors collected, bit 3: warnings, bit 4: quiet, bits 5 and 6: a predefine
NAME[=EXPR] on each of the first lines, bit 7: a second option byte follows,
whose bit 0 leaves the error lines off the console and bit 1 gives files
for INCLUDE in the text) and a source text. Run from the repository root; the seeds are committed."""
import os
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parent.parent
OUT = ROOT / "fuzz" / "corpus"
CHUNK = 60  # statements per seed: small seeds keep the fuzzer's inputs short


def option_byte(options: str) -> int:
    words = options.lower().split()
    return (1 if "pascal" in words else 0) | (2 if "comments" in words else 0)


def write(name: str, options: int, text: str) -> None:
    (OUT / name).write_bytes(bytes([options]) + text.encode("latin-1"))


def chunks(lines, size=CHUNK):
    for i in range(0, len(lines), size):
        yield i // size, lines[i:i + size]


def table_rows(path, comment):
    for line in path.read_text(encoding="latin-1").splitlines():
        if line.strip() and not line.startswith(comment):
            yield line


def main() -> None:
    OUT.mkdir(parents=True, exist_ok=True)
    for old in OUT.iterdir():
        old.unlink()

    golden = ROOT / "tests" / "runs" / "golden" / "cases"
    for case in sorted(golden.iterdir()):
        options = option_byte((case / "options").read_text())
        write(f"golden_{case.name}", options, (case / "source.src").read_text(encoding="latin-1"))

    for example in sorted((ROOT / "examples").glob("*.src")):
        write(f"example_{example.stem}", 3, example.read_text(encoding="latin-1"))

    data = ROOT / "tests" / "data"
    prelude = "TABLE EQU 2\nCOUNT EQU 1\nTHREE EQU 3\nVAR1 EXT\n"
    statements = [row.split("|")[0].strip() for row in table_rows(data / "instructions.txt", "#")]
    for n, part in chunks(statements):
        write(f"instructions_{n:02}", n & 3, prelude + "".join(f"        {s}\n" for s in part) + "TABLE2:\n")

    expressions = [row.rsplit("|", 2)[0].rstrip() for row in table_rows(data / "expressions.txt", "#")]
    prelude = "L EQU 10H\nK EQU 5\nE EXT\nM MACRO\n ENDM\n ORG 4\n"
    for n, part in chunks(expressions):
        body = "".join(f"X{i} SET {e}\n DW {e}\n" for i, e in enumerate(part))
        write(f"expressions_{n:02}", (n + 1) & 3, prelude + body)

    data_lines = []
    for row in table_rows(data / "data_definitions.txt", "#"):
        fields = [f.strip() for f in row.split("|")]
        if len(fields) >= 4:
            data_lines.append(f" {fields[0]} {fields[3].rstrip(',')}")
    write("data_definitions", 1, "".join(line + "\n" for line in data_lines))

    macros = []
    for n, row in enumerate(table_rows(data / "macro_substitution.txt", "#")):
        fields = [f.strip() for f in row.split("|")]
        if len(fields) >= 3:
            macros.append(f"M{n} MACRO {fields[0]}\n {fields[2]}\nL&: JMP L&\n ENDM\n M{n} {fields[1]}\n")
    write("macros", 2, "".join(macros))

    split_lines = []
    for row in table_rows(data / "split_line.txt", "#"):
        fields = row.split("|")
        if fields[0] == "split" and len(fields) > 1:
            split_lines.append(fields[1].replace("{TAB}", "\t"))
    write("split_lines", 3, "".join(line + "\n" for line in split_lines))

    # Shapes that the tables do not show: conditionals, recursion, odd bytes.
    write("nested_if", 0, "".join(" IF 1\n" for _ in range(30)) + " NOP\n" + " ENDIF\n" * 30)
    write("recursive_macro", 1, "R MACRO N\n IF N\n DB N\n R N-1\n ENDIF\n ENDM\n R 5\n")
    write("odd_bytes", 2, " DB 'a\x00b',1\x1a NOP\n\t\xff\x80: NOP ;\xe4\n")

    # The options that add diagnostics, drop the headings or predefine names,
    # on sources that give errors in expansions, warnings and hints.
    write("diagnostics_warnings", 4 | 8,
          "rep movsw\nSAVE MACRO\n JC DONE\n ENDM\n SAVE\nDONE: FOO\n DB 300,'ab\n DW 70000\n"
          " MOV AX,OFFSET X\n\tIF 1\n")
    write("quiet_errors", 1 | 16, " FOO\n ELSE\n IF 1\n")
    write("predefines", 4 | 8 | 32 | 64, "COUNT=2*8\nONE\n MOV AX,COUNT+ONE\nONE EQU 2\n")
    write("item_marks", 4 | 8, " MOV AX,<5\n RET <4\n JMP ~3\n DW `2\n DB <1\n MOV AL,<300\n")
    write("errors_off_the_console", 4 | 8 | 128, "\x01 FOO\n ELSE\nL: NOP\nL: DB 300\n")
    # Second byte bit 1: files for INCLUDE after \x1c, each with its path on
    # its first line; "inc" is the search directory, "dir" a directory.
    write("include_files", 4 | 8 | 128,
          "\x02 INCLUDE defs.inc\n MOV AX,K\n INCLUDE 'lib.inc'\n M\n INCLUDE main.src\n INCLUDE dir\n"
          " INCLUDE nothing.inc\n IF 1\n INCLUDE open.inc\n ENDIF\n"
          "\x1cdefs.inc\nK EQU 5\n INCLUDE deeper.inc\n"
          "\x1cinc/deeper.inc\n DB 300\n MOV BX,UNDEF\n"
          "\x1cinc/lib.inc\nM MACRO\n MOV CX,UNDEF2\n ENDM\n"
          "\x1copen.inc\n IF 0\n ENDIF\n ENDIF\n ELSE\n IF 1\nN MACRO\n")
    write("include_self", 4 | 128, "\x02 INCLUDE a.inc\n\x1ca.inc\n INCLUDE b.inc\n NOP\n\x1cb.inc\n INCLUDE a.inc\n")


if __name__ == "__main__":
    main()
