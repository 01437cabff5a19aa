#!/usr/bin/env python3
"""Code page 936 literals of the client code.

A plain string literal holding a non-ASCII character in client code must carry the _cp936 suffix
(rt/Cp936Literal.h), which turns its UTF-8 text into code page 936 bytes at compile time.

  cp936_literals.py FILE...              add the suffix (and the include) where it is missing
  cp936_literals.py --check FILE...      list the literals that lack it; exit 1 if any
  --list LIST                            also take the files named in LIST, one a line, relative
                                         to the checkout (the build writes cp936_sources.txt)

Adjacent literals are one literal to the compiler, so the suffix goes after the last piece of a
run that holds non-ASCII text. Literals with a prefix (L, u, U, u8) and texts the language wants
as plain literals (static_assert, [[deprecated]], _Pragma, asm, extern) are left alone. A run that
mixes non-ASCII characters with escaped bytes above 0x7F cannot be converted mechanically and
is reported. Running it again changes nothing. Rewritten files are passed to clang-format.
"""

import argparse
import pathlib
import re
import shutil
import subprocess
import sys

SUFFIX = "_cp936"
INCLUDE = '#include "rt/Cp936Literal.h"'
ROOT = pathlib.Path(__file__).resolve().parent.parent
# Calls whose string arguments must stay plain literals.
PLAIN_CONTEXTS = {"static_assert", "deprecated", "nodiscard", "_Pragma", "asm", "__asm__",
                  "extern"}
IDENT = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
PREFIXED_STRING = re.compile(r'(u8|u|U|L)?(R)?"')


class Piece:
    def __init__(self, start, end, prefix, raw, body, suffix):
        self.start, self.end = start, end  # end: after the closing quote and any suffix
        self.prefix, self.raw, self.body, self.suffix = prefix, raw, body, suffix


def non_ascii(piece):
    if any(ord(ch) > 0x7F for ch in piece.body):
        return True
    return not piece.raw and re.search(r"(?<!\\)(\\\\)*\\[uU]", piece.body) is not None


def high_escape(piece):
    """An escape that writes a byte above 0x7F: its meaning would change under the suffix."""
    if piece.raw:
        return False
    for m in re.finditer(r"\\(x[0-9A-Fa-f]+|[0-7]{1,3}|.)", piece.body):
        esc = m.group(1)
        if esc[0] == "x" and int(esc[1:], 16) > 0x7F:
            return True
        if esc[0] in "01234567" and int(esc, 8) > 0x7F:
            return True
    return False


def scan(text):
    """Yields (runs of adjacent string literals, context) in code, skipping comments."""
    i, n = 0, len(text)
    runs, run = [], []
    stack = []  # identifiers that opened the enclosing parentheses
    last_ident = None
    attr_depth = 0

    def close_run():
        nonlocal run
        if run:
            plain = any(c in PLAIN_CONTEXTS for c in stack) or last_ident_before[0] in (
                "extern", "asm", "__asm__", "operator") or attr_depth > 0
            runs.append((run, plain))
            run = []

    last_ident_before = [None]
    while i < n:
        ch = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
            continue
        if text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
            continue
        if ch.isspace():
            i += 1
            continue
        if ch == "#" and text[text.rfind("\n", 0, i) + 1:i].strip() == "":
            # A preprocessor directive: #include "..." holds a file name, not a text.
            m = re.match(r"#\s*(include|include_next|import|line|pragma)\b", text[i:])
            if m:
                close_run()
                j = i
                while True:
                    j = text.find("\n", j)
                    if j < 0 or text[j - 1] != "\\":
                        break
                    j += 1
                i = n if j < 0 else j
                continue
            close_run()
            i += 1
            continue
        m = PREFIXED_STRING.match(text, i)
        if m:
            prefix, raw = m.group(1) or "", bool(m.group(2))
            j = m.end()
            if raw:
                k = text.index("(", j)
                delim = text[j:k]
                close = text.index(")" + delim + '"', k + 1)
                body = text[k + 1:close]
                j = close + len(delim) + 2
            else:
                k = j
                while text[k] != '"':
                    if text[k] == "\\":
                        k += 1
                    elif text[k] == "\n":
                        raise ValueError(f"unterminated string literal at offset {i}")
                    k += 1
                body = text[j:k]
                j = k + 1
            sm = IDENT.match(text, j)
            suffix = sm.group(0) if sm else ""
            end = sm.end() if sm else j
            if not run:
                last_ident_before[0] = last_ident
            run.append(Piece(i, end, prefix, raw, body, suffix))
            i = end
            continue
        close_run()
        if ch == "'":
            # A character literal (digit separators are consumed with their number below).
            k = i + 1
            while k < n and text[k] != "'":
                k += 2 if text[k] == "\\" else 1
            i = k + 1
            last_ident = None
            continue
        m = IDENT.match(text, i)
        if m:
            last_ident = m.group(0)
            i = m.end()
            if i < n and text[i] == "'":  # u'x', L'x'...
                continue
            continue
        if ch.isdigit() or (ch == "." and i + 1 < n and text[i + 1].isdigit()):
            m = re.compile(r"[0-9.]([0-9A-Za-z_.]|'(?=[0-9A-Za-z])|[eEpP][+-])*").match(text, i)
            i = m.end()
            last_ident = None
            continue
        if ch == "(":
            stack.append(last_ident)
        elif ch == ")":
            if stack:
                stack.pop()
        elif text.startswith("[[", i):
            attr_depth += 1
            i += 2
            last_ident = None
            continue
        elif text.startswith("]]", i) and attr_depth > 0:
            attr_depth -= 1
            i += 2
            last_ident = None
            continue
        last_ident = None
        i += 1
    close_run()
    return runs


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def examine(path, text):
    """Returns (insertion offsets for the suffix, problems)."""
    inserts, problems = [], []
    for run, plain in scan(text):
        if not any(non_ascii(p) for p in run):
            continue
        where = f"{path}:{line_of(text, run[0].start)}"
        if plain or any(p.prefix for p in run):
            continue
        if any(p.suffix == SUFFIX for p in run):
            continue
        if any(p.suffix for p in run):
            problems.append(f"{where}: literal with another suffix ({run[-1].suffix})")
            continue
        if any(high_escape(p) for p in run):
            problems.append(f"{where}: non-ASCII text mixed with escaped bytes above 0x7F")
            continue
        inserts.append(run[-1].end)
    return inserts, problems


def add_include(text):
    if re.search(r'^\s*#\s*include\s+"rt/Cp936Literal\.h"', text, re.M):
        return text
    includes = list(re.finditer(r'^#include\s+"[^"\n]+"[^\n]*\n', text, re.M))
    if includes:
        # Beside the project's other includes; clang-format sorts the block.
        at = includes[-1].end()
        return text[:at] + INCLUDE + "\n" + text[at:]
    angle = list(re.finditer(r"^#include\s+<[^>\n]+>[^\n]*\n", text, re.M))
    if angle:
        at = angle[-1].end()
        return text[:at] + "\n" + INCLUDE + "\n" + text[at:]
    m = re.search(r"^#pragma once[^\n]*\n", text, re.M)
    at = m.end() if m else 0
    return text[:at] + "\n" + INCLUDE + "\n" + text[at:]


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("files", nargs="*", type=pathlib.Path)
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--list", type=pathlib.Path)
    parser.add_argument("--no-format", action="store_true")
    args = parser.parse_args()
    files = list(args.files)
    if args.list:
        files += [ROOT / line.strip() for line in args.list.read_text().splitlines()
                  if line.strip()]
    missing, problems, changed = [], [], []
    for path in files:
        if not path.exists():
            continue  # listed by an older configure and since removed
        raw = path.read_bytes()
        try:
            text = raw.decode("utf-8")
        except UnicodeDecodeError as e:
            problems.append(f"{path}: not UTF-8 ({e})")
            continue
        try:
            inserts, found = examine(path, text)
        except (ValueError, IndexError) as e:
            problems.append(f"{path}: cannot read ({e})")
            continue
        problems += found
        if not inserts:
            continue
        if args.check:
            missing += [f"{path}:{line_of(text, at)}: non-ASCII literal without {SUFFIX}"
                        for at in inserts]
            continue
        for at in reversed(inserts):
            text = text[:at] + SUFFIX + text[at:]
        text = add_include(text)
        path.write_text(text, encoding="utf-8")
        changed.append(path)
    if changed and not args.no_format and shutil.which("clang-format"):
        subprocess.run(["clang-format", "-i", *map(str, changed)], check=True)
    for line in missing + problems:
        print(line)
    if changed:
        print(f"added {SUFFIX} in {len(changed)} file(s)")
    return 1 if missing or problems else 0


if __name__ == "__main__":
    sys.exit(main())
