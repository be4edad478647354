#!/usr/bin/env python3
"""Writes a few small zip archives of different shapes as the fuzzer's starting corpus."""
import io
import os
import sys
import zipfile


class Unseekable(io.RawIOBase):
    """Makes zipfile write data descriptors."""

    def __init__(self, target):
        self.target = target

    def writable(self):
        return True

    def write(self, data):
        return self.target.write(data)


def fill(archive, force_zip64):
    archive.writestr("text.txt", "seed text " * 40, compress_type=zipfile.ZIP_DEFLATED)
    archive.writestr("stored.bin", bytes(range(64)), compress_type=zipfile.ZIP_STORED)
    archive.writestr(zipfile.ZipInfo("folder/"), b"")
    archive.writestr("sub/\u00fcnicode.txt", "u", compress_type=zipfile.ZIP_DEFLATED)
    info = zipfile.ZipInfo("forced.txt")
    info.compress_type = zipfile.ZIP_DEFLATED
    with archive.open(info, "w", force_zip64=force_zip64) as entry:
        entry.write(b"zip64 " * 20)
    archive.comment = b"seed"


def main(folder):
    os.makedirs(folder, exist_ok=True)
    for name, seekable, force_zip64 in (("plain.zip", True, False), ("zip64.zip", True, True),
                                        ("descriptors.zip", False, False)):
        with open(os.path.join(folder, name), "wb") as raw:
            target = raw if seekable else Unseekable(raw)
            with zipfile.ZipFile(target, "w") as archive:
                fill(archive, force_zip64)
    with open(os.path.join(folder, "empty.zip"), "wb") as raw:
        zipfile.ZipFile(raw, "w").close()


if __name__ == "__main__":
    main(sys.argv[1])
