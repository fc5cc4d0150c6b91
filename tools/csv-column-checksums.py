#!/usr/bin/env python3
"""Reads a Windows-1252 CSV file with Python's csv module and prints what the importer's fidelity checks
compare: the number of rows, then for each column the CRC-32 (zlib's) of its fields in Mac Roman, each field
followed by its length as 4 little-endian bytes, in row order.

    csv-column-checksums.py FILE COLUMNS
"""
import csv
import sys
import zlib


def main():
    path, columns = sys.argv[1], int(sys.argv[2])
    crcs = [0] * columns
    rows = 0
    with open(path, newline="", encoding="cp1252") as f:
        for row in csv.reader(f):
            rows += 1
            for c in range(columns):
                data = (row[c] if c < len(row) else "").encode("mac_roman")
                crcs[c] = zlib.crc32(data + len(data).to_bytes(4, "little"), crcs[c])
    print(rows, " ".join("%08x" % crc for crc in crcs))


if __name__ == "__main__":
    main()
