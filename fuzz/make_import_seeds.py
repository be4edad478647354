#!/usr/bin/env python3
"""Writes a few small, valid ".vsprofile" archives as the import fuzzer's starting corpus."""
import json
import os
import sys
import zipfile


def manifest(profiles):
    return json.dumps({
        "version": "1.0",
        "createdDate": "2024-05-01T10:00:00.000Z",
        "sourcePlatform": "macOS",
        "profiles": [{"profileName": name, "vsVersionIndex": 3, "vsVersionPretty": "Vesperan 8",
                      "hasResources": media, "dataSizeBytes": size} for name, media, size in profiles],
    }, indent=2)


def write(path, entries, profiles):
    with zipfile.ZipFile(path, "w") as archive:
        for name, data, method in entries:
            archive.writestr(name, data, compress_type=method)
        archive.writestr("manifest.json", manifest(profiles), compress_type=zipfile.ZIP_DEFLATED)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    deflate, stored = zipfile.ZIP_DEFLATED, zipfile.ZIP_STORED
    settings = "[Profile]\r\nName=Sunday\r\n  AppInstDataDir = /old/Sunday/\r\n[Other]\r\nAppInstDataDir=/x/\r\n"
    write(os.path.join(folder, "one.vsprofile"), [
        ("profiles/Sunday/Sunday.vsp", settings, deflate),
        ("profiles/Sunday/Sunday Data/Slides/song.txt", "Amazing grace\n" * 20, deflate),
        ("profiles/Sunday/Sunday Data/Resources/Images/bg.jpg", bytes(range(200)), stored),
    ], [("Sunday", True, 480)])
    write(os.path.join(folder, "two.vsprofile"), [
        ("profiles/Audio/Audio.vsp", "[Profile]\nAppInstDataDir=/old/Audio/\n", deflate),
        ("profiles/Audio/Audio Data/a.txt", "a" * 100, stored),
        ("profiles/Caf\u00e9/Caf\u00e9.vsp", "\ufeff[profile]\nappinstdatadir=/old/\n", deflate),
        ("profiles/Caf\u00e9/Caf\u00e9 Data/Lieder/Gr\u00fc\u00dfe.txt", "Gr\u00fc\u00dfe\n", deflate),
    ], [("Audio", False, 100), ("Caf\u00e9", False, 7)])
    write(os.path.join(folder, "empty.vsprofile"), [], [])


if __name__ == "__main__":
    main(sys.argv[1])
