#!/usr/bin/env python3
"""Writes a command's manual page from what it prints on --help and --version.

    manual_page.py PROGRAM PAGE SECTION [COMMAND.SECTION...]

The help's layout is the one every command of the system prints: "Usage:" and "  or:" lines, a
sentence saying what the command is, paragraphs, then the sections "Options:", "Environment:",
"Files:", "Exit status:" and "Examples:", whose entries start two columns in with their term, the
text two or more blanks after it or on the lines below. SECTION is the page's manual section (1 a
user's command, 8 an administrator's); COMMAND.SECTION... are the package's commands with theirs,
named under SEE ALSO.
"""
import re
import subprocess
import sys

SECTIONS = {"Options": "OPTIONS", "Environment": "ENVIRONMENT", "Files": "FILES", "Exit status": "EXIT STATUS",
            "Examples": "EXAMPLES"}


def run(program, option):
    done = subprocess.run([program, option], capture_output=True, text=True, check=False)
    if done.returncode != 0 or done.stderr:
        sys.exit(f"{program} {option} ended with {done.returncode}: {done.stderr}")
    return done.stdout


def escape(text):
    """Text as roff shows it: backslashes and hyphens literal, no line taken for a request."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\\&" + text if text[:1] in (".", "'") else text


def parse(name, text):
    lines = text.splitlines()
    forms, i = [], 0
    while i < len(lines):
        line = lines[i]
        if line.startswith("Usage: " + name) or line.startswith("  or:  " + name):
            forms.append(line[len("Usage: " + name):].strip())
        elif line.startswith(" ") and forms:
            forms[-1] += " " + line.strip()
        else:
            break
        i += 1
    summary = []
    while i < len(lines) and lines[i]:
        summary.append(lines[i].strip())
        i += 1
    paragraphs, sections, current = [], [], None
    for line in lines[i:]:
        header = re.fullmatch(r"([A-Z][a-z]+(?: [a-z]+)*):", line)
        if header and header.group(1) in SECTIONS:
            current = (SECTIONS[header.group(1)], [])
            sections.append(current)
        elif current is None:
            if not line:
                paragraphs.append([])
            elif paragraphs:
                paragraphs[-1].append(line.strip())
        elif re.match(r"  \S", line):
            parts = re.split(r"\s{2,}", line.strip(), maxsplit=1)
            current[1].append([parts[0], parts[1] if len(parts) > 1 else ""])
        elif line.strip():
            current[1][-1][1] = (current[1][-1][1] + " " + line.strip()).strip()
    sentence = " ".join(summary).rstrip(".")
    return forms, sentence[:1].lower() + sentence[1:], [" ".join(p) for p in paragraphs if p], sections


def page(name, section, version, forms, summary, paragraphs, sections, commands):
    out = [f'.TH {name.upper()} {section} "" "{escape(version)}" "Keno system"', ".SH NAME",
           f"{escape(name)} \\- {escape(summary)}", ".SH SYNOPSIS"]
    for n, form in enumerate(forms):
        if n:
            out.append(".br")
        out.append(f".B {escape(name)}" + (f"\n{escape(form)}" if form else ""))
    out.append(".SH DESCRIPTION")
    out.append(escape(summary[:1].upper() + summary[1:]) + ".")
    for paragraph in paragraphs:
        out += [".PP", escape(paragraph)]
    for title, entries in sections:
        out.append(f'.SH "{title}"' if " " in title else f".SH {title}")
        for term, text in entries:
            word, _, value = term.partition(" ")
            if title == "OPTIONS" and value:  # the option bold, its value's name in italics
                out += [".TP", f'.BI "{escape(word)} " "{escape(value)}"', escape(text)]
            else:
                out += [".TP", f'.B "{escape(term)}"', escape(text)]
    others = [c.rsplit(".", 1) for c in commands if c.rsplit(".", 1)[0] != name]
    out.append('.SH "SEE ALSO"')
    out.append(",\n".join(f".BR {escape(c)} ({s})" for c, s in others) + ",")
    out.append("and the site's steps in\n.IR /usr/share/doc/keno/docs/site-guide.md .")
    return "\n".join(out) + "\n"


def main():
    program, target, section, commands = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    name = program.rsplit("/", 1)[-1]
    version = run(program, "--version").strip()
    version = "keno " + version.rsplit(" ", 1)[-1]
    forms, summary, paragraphs, sections = parse(name, run(program, "--help"))
    if not summary or not sections:
        sys.exit(f"{program} --help does not read as a command's help")
    with open(target, "w", encoding="utf-8") as out:
        out.write(page(name, section, version, forms, summary, paragraphs, sections, commands))


if __name__ == "__main__":
    main()
