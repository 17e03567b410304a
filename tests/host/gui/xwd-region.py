#!/usr/bin/env python3
# Reads an xwd dump (of the root window, say) on standard input and prints a
# digest of the pixels in one rectangle, so that a test can tell whether that
# part of the screen changed between two dumps.
# Usage: xwd -root -silent | xwd-region.py X Y WIDTH HEIGHT
import hashlib
import struct
import sys


def main():
    x, y, width, height = (int(a) for a in sys.argv[1:5])
    data = sys.stdin.buffer.read()
    # The header is 25 big-endian 32-bit fields, then the window's name.
    fields = struct.unpack(">25I", data[:100])
    header_size, image_width, image_height = fields[0], fields[4], fields[5]
    bits_per_pixel, bytes_per_line, colour_count = fields[11], fields[12], fields[19]
    if x < 0 or y < 0 or x + width > image_width or y + height > image_height:
        sys.exit(f"xwd-region: ({x}, {y}, {width}, {height}) is outside the {image_width} x {image_height} image")
    pixels = header_size + 12 * colour_count
    bytes_per_pixel = bits_per_pixel // 8
    digest = hashlib.md5()
    for row in range(y, y + height):
        start = pixels + row * bytes_per_line + x * bytes_per_pixel
        digest.update(data[start:start + width * bytes_per_pixel])
    print(digest.hexdigest())


main()
