#!/usr/bin/env python3
"""Rejects a plain pointer or reference to a store object kept past the event that handed it over.

A save frees a deleted object that no ObjectHandle holds, so a class member, a container element
or a hash key typed as `TODOItem*` (or any other object type of the store) dangles as soon as its
object is deleted and saved. Above the model such a place holds an ObjectHandle, the object's URI
or its server id instead.

The store's object types are read from the model: ManagedObject and every class deriving from it,
directly or through another such class. The check reads the headers and source files of the given
folders and looks at every declaration made directly in a class or struct body, including type
aliases. Function parameters and return types, callback signatures and local variables are not
members and pass. A member that holds such pointers for the current event only (a set of changes
handed to observers while they are announced, objects of a read-only snapshot kept alive by the
same owner) says so with a comment holding "plain pointer:" and the reason, on its line or on a
comment line above it with no blank line between.

Usage: check-store-pointers.py --model <model folder> [--model ...] <file or folder>...
Prints "file:line: ..." for each rejected place and exits with 1 when there is one.
"""

import argparse
import os
import re
import sys

EXEMPTION = "plain pointer:"
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp")


def strip_comments_and_strings(text):
    """The text with comments and literals blanked (newlines kept), and the comment text per line."""
    out = []
    comments = {}
    line = 1
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            comments.setdefault(line, []).append(text[i:end])
            out.append(" " * (end - i))
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            chunk = text[i:end]
            for offset, part in enumerate(chunk.split("\n")):
                comments.setdefault(line + offset, []).append(part)
            line += chunk.count("\n")
            out.append(re.sub(r"[^\n]", " ", chunk))
            i = end
        elif c == '"' or c == "'":
            raw = re.match(r'R"([^(]*)\(', text[i - 1:i + 20]) if i > 0 and text[i - 1] == "R" else None
            if raw:
                close = ")" + raw.group(1) + '"'
                end = text.find(close, i)
                end = n if end < 0 else end + len(close)
            else:
                end = i + 1
                while end < n and text[end] != c and text[end] != "\n":
                    end += 2 if text[end] == "\\" else 1
                end = min(end + 1, n)
            chunk = text[i:end]
            line += chunk.count("\n")
            out.append(re.sub(r"[^\n]", " ", chunk))
            i = end
        else:
            if c == "\n":
                line += 1
            out.append(c)
            i += 1
    return "".join(out), comments


def entity_types(model_folders):
    """ManagedObject and every class of the model folders deriving from it, at any depth."""
    bases = {}
    declaration = re.compile(r"\b(?:class|struct)\s+(\w+)\s*(?:final\s*)?:\s*([^{;]*)\{")
    for folder in model_folders:
        for root, _, files in os.walk(folder):
            for name in files:
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                with open(os.path.join(root, name), encoding="utf-8") as f:
                    code, _ = strip_comments_and_strings(f.read())
                for match in declaration.finditer(code):
                    parents = re.findall(r"(?:public|protected|private)?\s*([\w:]+)", match.group(2))
                    bases.setdefault(match.group(1), set()).update(p.split("::")[-1] for p in parents)
    types = {"ManagedObject"}
    grown = True
    while grown:
        grown = False
        for name, parents in bases.items():
            if name not in types and parents & types:
                types.add(name)
                grown = True
    return types


def depth0(text, opening, closing):
    """The text with everything inside the given brackets blanked."""
    out = []
    depth = 0
    for c in text:
        if c in opening:
            depth += 1
            out.append(c if depth == 1 else " ")
        elif c in closing:
            depth = max(0, depth - 1)
            out.append(c if depth == 0 else " ")
        else:
            out.append(c if depth == 0 else " ")
    return "".join(out)


def without_templates(text):
    """Blanks what angle brackets hold, roughly: enough to tell a function from a member."""
    return depth0(text, "<", ">")


def blank_callbacks(text):
    """Blanks the signature of each std::function: a callback's parameters and result are no member."""
    out = list(text)
    for match in re.finditer(r"\bstd::function\s*<", text):
        depth = 0
        for i in range(match.end() - 1, len(text)):
            depth += {"<": 1, ">": -1}.get(text[i], 0)
            if depth == 0:
                break
            if i >= match.end():
                out[i] = " " if text[i] != "\n" else "\n"
    return "".join(out)


class Checker:
    def __init__(self, types):
        self.types = types
        alternatives = "|".join(sorted(types, key=len, reverse=True))
        self.pointer = re.compile(r"\b(?:%s)\b\s*(?:const\s*)?[*&]" % alternatives)
        self.problems = []

    def exempt(self, comments, line):
        if any(EXEMPTION in c for c in comments.get(line, [])):
            return True
        # A comment block right above the statement (no blank line between) covers it, and the
        # statements after it up to the next blank line.
        above = line - 1
        while above > 0 and above in self.lines_of_code_or_comment:
            if any(EXEMPTION in c for c in comments.get(above, [])):
                return True
            above -= 1
        return False

    def check_statement(self, path, text, start, comments, line_of):
        """`text` is one declaration made directly in a class body, starting at offset `start`."""
        statement = re.sub(r"\bQ_[A-Z_]+\s*\([^()]*(?:\([^()]*\)[^()]*)*\)", lambda m: " " * len(m.group(0)), text)
        statement = re.sub(r"\b(?:Q_OBJECT|Q_GADGET)\b", lambda m: " " * len(m.group(0)), statement)
        statement = re.sub(r"\b(?:public|protected|private)\s*(?:Q_SLOTS|slots)?\s*:|\b(?:Q_SIGNALS|signals)\s*:",
                           lambda m: " " * len(m.group(0)), statement)
        if re.match(r"\s*(?:friend|static_assert|template)\b", statement):
            return
        # The type of a member: what comes before its initializer (`= ...` or `{...}`).
        cut = len(statement)
        for mark in ("=", "{"):
            position = depth0(without_templates(statement), "(", ")").find(mark)
            if position >= 0 and not statement.lstrip().startswith("using"):
                cut = min(cut, position)
        declared = statement[:cut]
        if statement.lstrip().startswith("using"):
            equals = statement.find("=")
            if equals < 0:
                return
            declared = " " * (equals + 1) + statement[equals + 1:]
        # A function declaration: parentheses outside any template argument list.
        if "(" in without_templates(declared) and not statement.lstrip().startswith("using"):
            return
        visible = depth0(blank_callbacks(declared), "(", ")")
        lines = set()
        for match in self.pointer.finditer(visible):
            line = line_of(start + match.start())
            if line in lines or self.exempt(comments, line):
                continue
            lines.add(line)
            self.problems.append(
                "%s:%d: plain pointer or reference to a store object kept in a member (%s); hold an "
                "ObjectHandle, its URI or its server id" % (path, line, " ".join(declared.split())))

    def check_file(self, path):
        with open(path, encoding="utf-8") as f:
            source = f.read()
        code, comments = strip_comments_and_strings(source)
        # Preprocessor lines (with their continuations) are no statements.
        code = re.sub(r"(?m)^[ \t]*#(?:[^\n]*\\\n)*[^\n]*", lambda m: re.sub(r"[^\n]", " ", m.group(0)), code)
        self.lines_of_code_or_comment = {i + 1 for i, l in enumerate(source.split("\n")) if l.strip()}
        newlines = [i for i, c in enumerate(code) if c == "\n"]

        def line_of(offset):
            low, high = 0, len(newlines)
            while low < high:
                middle = (low + high) // 2
                if newlines[middle] < offset:
                    low = middle + 1
                else:
                    high = middle
            return low + 1

        # Scopes: "class" (members are checked), "enum", "block" (function bodies, initializers),
        # "namespace". A statement gathers the text since the last `;`, `{` or `}` of its scope.
        scopes = ["namespace"]
        statement_start = 0
        kept = []  # statements that opened a brace initializer, waiting for their `;`
        i = 0
        while i < len(code):
            c = code[i]
            if c == "{":
                header = code[statement_start:i]
                plain = depth0(without_templates(header), "(", ")")
                if scopes[-1] == "class" and "(" not in plain and "=" not in plain \
                        and not re.search(r"\b(?:class|struct|union|enum|namespace)\b", header):
                    # A member with a brace initializer: its statement ends at the `;` after it.
                    kept.append((statement_start, len(scopes)))
                    scopes.append("block")
                elif re.search(r"\benum\b", header) and "(" not in plain:
                    scopes.append("enum")
                elif re.search(r"\b(?:class|struct|union)\b", plain) and "(" not in plain and "=" not in plain:
                    scopes.append("class")
                elif re.search(r"\bnamespace\b|\bextern\s*$", header):
                    scopes.append("namespace")
                else:
                    scopes.append("block")
                statement_start = i + 1
            elif c == "}":
                if len(scopes) > 1:
                    scopes.pop()
                if kept and kept[-1][1] == len(scopes):
                    statement_start = kept.pop()[0]
                else:
                    statement_start = i + 1
            elif c == ";":
                if scopes[-1] == "class":
                    self.check_statement(path, code[statement_start:i], statement_start, comments, line_of)
                statement_start = i + 1
            elif c == ":" and scopes[-1] == "class":
                # An access label ends what came before it.
                before = code[statement_start:i]
                if re.search(r"\b(?:public|protected|private|Q_SIGNALS|signals|Q_SLOTS|slots)\s*$", before) \
                        and not code.startswith("::", i) and code[i - 1] != ":":
                    statement_start = i + 1
            i += 1


def source_files(paths):
    for path in paths:
        if os.path.isfile(path):
            yield path
            continue
        for root, _, files in os.walk(path):
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.join(root, name)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--model", action="append", required=True, help="folder declaring the store's types")
    parser.add_argument("paths", nargs="+", help="files or folders to check")
    arguments = parser.parse_args()
    types = entity_types(arguments.model)
    checker = Checker(types)
    files = sorted(set(source_files(arguments.paths)))
    for path in files:
        checker.check_file(path)
    for problem in checker.problems:
        print(problem)
    if checker.problems:
        print("%d place(s) keep a plain pointer to a store object (types: %s)"
              % (len(checker.problems), ", ".join(sorted(types))))
        return 1
    print("%d files hold no plain pointer to a store object (types: %s)" % (len(files), ", ".join(sorted(types))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
