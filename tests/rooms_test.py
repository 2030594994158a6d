#!/usr/bin/env python3
"""The rooms of the code keep to their links, and the system stays behind its seam.

Usage: rooms_test.py SOURCE_DIR ROOMS_FILE

ROOMS_FILE is written by CMake: one room a line, "name folder uses,...".
Every #include "x/y.h" of a room's files must name a header of the room
itself or of a room it uses (the one whose folder is the longest prefix of
the path). Outside platform/os, no file includes a header of the operating
system, of fontconfig or of SDL; each outside library's headers appear only
in the room that wraps it. The benchmarks, which measure processes on Linux,
and the tests of the system's own seam are left out of the second check.
"""
import pathlib
import re
import subprocess
import sys

SYSTEM = re.compile(
    r'#include <(unistd\.h|sys/|dirent\.h|fcntl\.h|signal\.h|csignal|sched\.h|malloc\.h|'
    r'pthread\.h|dlfcn\.h|poll\.h|termios\.h|SDL|fontconfig/|X11/|windows\.h|winbase\.h|'
    r'shellapi\.h|bcrypt\.h)')
WRAPPED = {  # outside library header -> the folder whose files may include it
    'jpeglib.h': 'platform/graphics/', 'ft2build.h': 'platform/graphics/',
    'openssl/': 'platform/crypto/', 'sqlite3.h': 'registry/', 'libpq-fe.h': 'registry/',
}
INCLUDE = re.compile(r'#include "([^"]+)"')


def main(source, rooms_file):
    source = pathlib.Path(source)
    rooms = {}
    for line in pathlib.Path(rooms_file).read_text().splitlines():
        parts = line.split(' ')
        if len(parts) < 2:
            continue
        name, folder = parts[0], parts[1]
        uses = set(filter(None, parts[2].split(','))) if len(parts) > 2 else set()
        rooms[name] = (folder.rstrip('/') + '/', uses)

    def room_of(path):
        best = None
        for name, (folder, _) in rooms.items():
            if path.startswith(folder) and (best is None or len(folder) > len(rooms[best][0])):
                best = name
        return best

    files = subprocess.run(['git', 'ls-files', '*.cc', '*.h'], cwd=source, capture_output=True,
                           text=True, check=True).stdout.split()
    faults = []
    for path in files:
        text = (source / path).read_text(encoding='utf-8')
        room = room_of(path)
        if room is not None:
            allowed = {room} | rooms[room][1]
            for included in INCLUDE.findall(text):
                owner = room_of(included)
                if owner not in allowed:
                    faults.append(f'{path}: includes "{included}" of '
                                  f'{owner or "no room"}, which {room} does not link')
        if path.startswith(('platform/os/', 'bench/', 'tests/platform/os/')):
            continue
        for match in SYSTEM.finditer(text):
            header = match.group(1)
            if header in ('windows.h', 'bcrypt.h') and path.startswith('platform/crypto/') \
                    and path.endswith('_windows.cc'):
                continue  # the cryptography of Windows is its CNG
            faults.append(f'{path}: includes <{header}...>: the system is reached through '
                          'platform/os only')
        for header, folder in WRAPPED.items():
            if f'#include <{header}' in text and not path.startswith(folder):
                faults.append(f'{path}: includes <{header}>, which only {folder} wraps')
    for fault in faults:
        print(fault)
    print(f'{len(files)} files, {len(rooms)} rooms: {len(faults)} faults')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(*sys.argv[1:]))
