#!/usr/bin/env python3
"""Checks a Windows module the way a Windows host sees it: a 64-bit DLL with the expected exports
and version resource. Prints what it found, and exits non-zero on the first mismatch."""

import argparse
import struct
import sys

IMAGE_FILE_DLL = 0x2000
MACHINE_AMD64 = 0x8664
PE32_PLUS = 0x20B
EXPORT_DIRECTORY, IMPORT_DIRECTORY, RESOURCE_DIRECTORY = 0, 1, 2
RT_VERSION = 16


class Module:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("no MZ header")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        self.machine, sections, _, _, _, optional_size, self.characteristics = struct.unpack_from("<HHIIIHH", data, pe + 4)
        optional = pe + 24
        self.magic = struct.unpack_from("<H", data, optional)[0]
        if self.magic != PE32_PLUS:
            raise ValueError("not a PE32+ (64-bit) image")
        directory_count = struct.unpack_from("<I", data, optional + 108)[0]
        self.directories = [struct.unpack_from("<II", data, optional + 112 + 8 * i) for i in range(directory_count)]
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            _, virtual_size, virtual_address, raw_size, raw_pointer = struct.unpack_from("<8sIIII", data, table + 40 * i)
            self.sections.append((virtual_address, max(virtual_size, raw_size), raw_pointer))

    def offset(self, rva):
        for address, size, pointer in self.sections:
            if address <= rva < address + size:
                return rva - address + pointer
        raise ValueError(f"address {rva:#x} lies in no section")

    def c_string(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("ascii")

    def exports(self):
        rva, size = self.directories[EXPORT_DIRECTORY]
        if size == 0:
            return []
        base = self.offset(rva)
        # NumberOfNames, then (past AddressOfFunctions) AddressOfNames.
        count, _, names = struct.unpack_from("<III", self.data, base + 24)
        return sorted(self.c_string(struct.unpack_from("<I", self.data, self.offset(names) + 4 * i)[0]) for i in range(count))

    def imports(self):
        rva, size = self.directories[IMPORT_DIRECTORY]
        names = []
        descriptor = self.offset(rva) if size else None
        while descriptor is not None:
            name = struct.unpack_from("<I", self.data, descriptor + 12)[0]
            if name == 0:
                break
            names.append(self.c_string(name))
            descriptor += 20
        return names

    def version_resources(self):
        rva, size = self.directories[RESOURCE_DIRECTORY]
        if size == 0:
            return []
        root = self.offset(rva)

        def entries(directory):
            named, numbered = struct.unpack_from("<HH", self.data, directory + 12)
            for i in range(named + numbered):
                yield struct.unpack_from("<II", self.data, directory + 16 + 8 * i)

        found = []
        for type_id, type_target in entries(root):
            if type_id != RT_VERSION or not type_target & 0x80000000:
                continue
            for _, name_target in entries(root + (type_target & 0x7FFFFFFF)):
                for _, language_target in entries(root + (name_target & 0x7FFFFFFF)):
                    data_rva, data_size = struct.unpack_from("<II", self.data, root + language_target)
                    start = self.offset(data_rva)
                    found.append(self.data[start:start + data_size])
        return found


def parse_block(data, start):
    """One node of a VS_VERSIONINFO tree: (key, value bytes, is_text, children, end)."""
    length, value_length, is_text = struct.unpack_from("<HHH", data, start)
    end = start + length
    key_end = start + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[start + 6:key_end].decode("utf-16-le")
    position = (key_end + 2 + 3) & ~3
    value_bytes = value_length * 2 if is_text else value_length
    value = data[position:position + value_bytes]
    position = (position + value_bytes + 3) & ~3
    children = []
    while position < end:
        child = parse_block(data, position)
        children.append(child)
        position = (child[4] + 3) & ~3
    return key, value, is_text, children, end


def read_version(resource):
    key, fixed, _, children, _ = parse_block(resource, 0)
    if key != "VS_VERSION_INFO" or len(fixed) < 52 or struct.unpack_from("<I", fixed)[0] != 0xFEEF04BD:
        raise ValueError("malformed version resource")
    ms, ls = struct.unpack_from("<II", fixed, 8)
    file_version = f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"
    strings = {}
    for child_key, _, _, tables, _ in children:
        if child_key == "StringFileInfo":
            for _, _, _, values, _ in tables:
                for name, value, _, _, _ in values:
                    strings[name] = value.decode("utf-16-le").rstrip("\0")
    return file_version, strings


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("module")
    parser.add_argument("--export", action="append", default=[], help="a name the module must export")
    parser.add_argument("--file-version", help="the binary file version, a.b.c.d")
    parser.add_argument("--string", action="append", default=[], help="Name=Value of the version strings")
    args = parser.parse_args()

    with open(args.module, "rb") as f:
        data = f.read()
    problems = []
    try:
        module = Module(data)
    except (ValueError, struct.error) as error:
        print(f"{args.module}: {error}")
        return 1

    print(f"size: {len(data)} bytes")
    print(f"machine: {module.machine:#06x}, DLL: {bool(module.characteristics & IMAGE_FILE_DLL)}")
    if module.machine != MACHINE_AMD64:
        problems.append("not an x86-64 image")
    if not module.characteristics & IMAGE_FILE_DLL:
        problems.append("not a DLL")

    exports = module.exports()
    print("exports: " + ", ".join(exports))
    problems += [f"does not export {name}" for name in args.export if name not in exports]

    # Statically linked: only Windows' own DLLs, none of MinGW's runtime or of the image libraries.
    imports = module.imports()
    print("imports: " + ", ".join(imports))
    problems += [f"needs {name} beside it" for name in imports if name.lower().startswith("lib") or name.lower() == "zlib1.dll"]

    resources = module.version_resources()
    if len(resources) != 1:
        problems.append(f"{len(resources)} version resources, expected one")
    else:
        file_version, strings = read_version(resources[0])
        print(f"file version: {file_version}")
        for name, value in sorted(strings.items()):
            print(f"  {name}: {value}")
        if args.file_version and file_version != args.file_version:
            problems.append(f"file version {file_version}, expected {args.file_version}")
        for expected in args.string:
            name, _, value = expected.partition("=")
            if strings.get(name) != value:
                problems.append(f"{name} is {strings.get(name)!r}, expected {value!r}")

    for problem in problems:
        print("FAILED: " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
