#!/usr/bin/env python3
"""The conversion written plainly in Python, as a yardstick for convert_bench: the copy of the
journal and the six passes with bytes.replace, each written safely (a file beside the target,
flushed to disk, renamed over it, the folder flushed)."""
import os
import sys

PASSES = [
    (b'<FONT COLOR="9F0000">', b""),
    (b"</FONT><BR>", b"\t"),
    (b"<P>", b"\r"),
    (b"@", b""),
    (b"#", b""),
    (b"\n", b""),
]


def safe_write(path, data):
    folder = os.path.dirname(os.path.abspath(path))
    temporary = os.path.join(folder, "." + os.path.basename(path) + ".py-tmp")
    fd = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o666)
    try:
        view = memoryview(data)
        while view:
            view = view[os.write(fd, view):]
        os.fsync(fd)
    finally:
        os.close(fd)
    os.rename(temporary, path)
    folder_fd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
    os.fsync(folder_fd)
    os.close(folder_fd)


def main():
    journal = sys.argv[1]
    output = os.path.join(os.path.dirname(os.path.abspath(journal)), "TabDelimJournal.txt")
    with open(journal, "rb") as f:
        safe_write(output, f.read())
    for find, replace in PASSES:
        with open(output, "rb") as f:
            contents = f.read()
        if find in contents:
            safe_write(output, contents.replace(find, replace))


main()
