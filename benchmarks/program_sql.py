#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Prints a statement of the program's archive as the program runs it, for a measuring
script's baseline to run the very same query: the string constant NAME of a C++ source
(its adjacent literals joined, the file's own #define'd pieces put in), each ? in turn
replaced by one of the VALUES, given as SQL literals ('417', 12).

    benchmarks/program_sql.py FILE NAME [VALUES...]
"""
import re
import sys


def literals(text):
    """The concatenation of the C string literals in `text` (no escapes are used)."""
    return "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', text))


def main():
    path, name, values = sys.argv[1], sys.argv[2], sys.argv[3:]
    source = open(path, encoding="utf-8").read()
    macros = {
        m.group(1): literals(m.group(2).replace("\\\n", " "))
        for m in re.finditer(r"^#define (\w+)((?:.*\\\n)*.*)$", source, re.M)
    }
    found = re.search(r"^constexpr char %s\[\] =(.*?);$" % re.escape(name), source, re.M | re.S)
    if not found:
        sys.exit(f"program_sql.py: {path} has no statement {name}")
    body = found.group(1)
    for macro, text in macros.items():
        body = re.sub(r"\b%s\b" % macro, '"' + text.replace("\\", "\\\\") + '"', body)
    sql = literals(body)
    if sql.count("?") != len(values):
        sys.exit(f"program_sql.py: {name} takes {sql.count('?')} values, not {len(values)}")
    for value in values:
        sql = sql.replace("?", value, 1)
    print(sql)


main()
