#!/usr/bin/env python3
"""Sets keys of a station settings file (an ini file as QSettings writes it) in place.

  settings_ini.py PATH [--missing-only] [--get GROUP/KEY] GROUP/KEY=VALUE ...

Only the lines of the keys it sets change: every other line, comment, key order, line
ending (CR LF, LF or a lone CR) and a UTF-8 byte-order mark stay as they are, and the file
is replaced atomically; a file that is a symbolic link is written through to its target.
A file that is not UTF-8 text as it stands (a damaged byte, GB18030 or UTF-16 from another
tool) is not decoded with guesses and written back: it is left untouched, with a note on
standard error, for the station to read or to report. With --get, the key's value as the
file then holds it is printed (nothing when the file is left untouched or lacks the key).
"""

import os
import re
import sys
import tempfile

# Settings files are kilobytes; the station reads none larger.
MAX_BYTES = 1024 * 1024


def is_section(line):
    s = line.strip()
    return s.startswith("[") and s.endswith("]")


def key_of(line):
    s = line.strip()
    if not s or s[0] in ";#[" or "=" not in s:
        return None
    return s.split("=", 1)[0].strip()


def split_lines(text):
    """The lines of the text as [body, end] pairs; CR LF, LF and a lone CR each end one."""
    parts = re.split(r"(\r\n|\r|\n)", text)
    lines = [[parts[i], parts[i + 1]] for i in range(0, len(parts) - 1, 2)]
    if parts[-1]:
        lines.append([parts[-1], ""])
    return lines


def set_keys(lines, changes, missing_only, newline):
    """Applies (group, key, value) to the [body, end] lines; True if changed."""
    changed = False
    for group, key, value in changes:
        section = None
        last_of_group = None  # index after which a new key of the group goes
        found = False
        for i, (line, _) in enumerate(lines):
            if is_section(line):
                section = line.strip()[1:-1].strip()
                if section == group:
                    last_of_group = i
                continue
            if section != group:
                continue
            if line.strip():
                last_of_group = i
            if key_of(line) == key:
                found = True
                if not missing_only and line.split("=", 1)[1].strip() not in (value, '"%s"' % value):
                    lines[i][0] = "%s=%s" % (key, value)
                    changed = True
        if found:
            continue
        if lines and not lines[-1][1]:
            lines[-1][1] = newline
        if last_of_group is None:
            if lines and lines[-1][0].strip():
                lines.append(["", newline])
            lines.append(["[%s]" % group, newline])
            last_of_group = len(lines) - 1
        elif not lines[last_of_group][1]:
            lines[last_of_group][1] = newline
        lines.insert(last_of_group + 1, ["%s=%s" % (key, value), newline])
        changed = True
    return changed


def value_of(lines, group, key):
    section = None
    for line, _ in lines:
        if is_section(line):
            section = line.strip()[1:-1].strip()
        elif section == group and key_of(line) == key:
            value = line.split("=", 1)[1].strip()
            return value[1:-1] if len(value) >= 2 and value[0] == value[-1] == '"' else value
    return None


def main(argv):
    args = argv[1:]
    if not args:
        sys.exit("usage: settings_ini.py PATH [--missing-only] [--get GROUP/KEY] GROUP/KEY=VALUE ...")
    path = args.pop(0)
    missing_only = False
    get = None
    changes = []
    while args:
        arg = args.pop(0)
        if arg == "--missing-only":
            missing_only = True
        elif arg == "--get":
            get = args.pop(0).split("/", 1)
        else:
            name, value = arg.split("=", 1)
            group, key = name.split("/", 1)
            changes.append((group, key, value))

    # A link that leads nowhere (a loop, or into a folder that is not there) is left as it
    # is: writing would put a plain file in the link's place.
    target = os.path.realpath(path)
    if os.path.islink(target) or not os.path.isdir(os.path.dirname(target)):
        print("scripts/run: %s is a symbolic link that leads nowhere; it is left as it is" % path, file=sys.stderr)
        return 0

    bom = b""
    raw = b""
    if os.path.exists(path):
        with open(path, "rb") as f:
            raw = f.read(MAX_BYTES + 1)
        if len(raw) > MAX_BYTES:
            # The station does not read such a file either: it says so, and both leave it.
            print("scripts/run: %s is larger than %d KB; it is left as it is for the station to report"
                  % (path, MAX_BYTES // 1024), file=sys.stderr)
            return 0
        if raw.startswith(b"\xef\xbb\xbf"):
            bom = b"\xef\xbb\xbf"
        try:
            text = raw[len(bom):].decode("utf-8")
        except UnicodeDecodeError as error:
            line = len(re.findall(rb"\r\n|\r|\n", raw[len(bom):len(bom) + error.start])) + 1
            print("scripts/run: %s is not UTF-8 text (line %d); it is left as it is for the station to "
                  "read or report" % (path, line), file=sys.stderr)
            return 0
    else:
        text = ""
    lines = split_lines(text)
    # New lines take the file's own line end: the first it has.
    newline = next((end for _, end in lines if end), "\n")

    if set_keys(lines, changes, missing_only, newline):
        out = bom + "".join(body + end for body, end in lines).encode("utf-8")
        # A settings file that is a link is written through to its target: the link stays.
        directory = os.path.dirname(target)
        fd, temp = tempfile.mkstemp(dir=directory, prefix=".settings-")
        try:
            with os.fdopen(fd, "wb") as f:
                f.write(out)
            os.chmod(temp, os.stat(target).st_mode & 0o7777 if os.path.exists(target) else 0o644)
            os.replace(temp, target)
        except BaseException:
            if os.path.exists(temp):
                os.unlink(temp)
            raise
    if get:
        value = value_of(lines, get[0], get[1])
        if value is not None:
            print(value)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
