#!/usr/bin/env python3
"""Writes HAND-M.CUR: the pointing hand shown over the push buttons.

A 32x32 Windows cursor file with one 32-bit image (BGRA with alpha, plus the AND mask)
and its hot spot at the tip of the index finger. Run it from this folder to rebuild.
"""
import struct

# '#' outline, '.' white fill, ' ' transparent. The hot spot is the tip of the finger.
ART = [
    "      ##                        ",
    "     #..#                       ",
    "     #..#                       ",
    "     #..#                       ",
    "     #..#                       ",
    "     #..###                     ",
    "     #..#..###                  ",
    "     #..#..#..##                ",
    "     #..#..#..#.#               ",
    " ### #..#..#..#..#              ",
    " #..##........#..#              ",
    " #...#...........#              ",
    "  #..............#              ",
    "   #.............#              ",
    "   #.............#              ",
    "    #............#              ",
    "    #...........#               ",
    "     #..........#               ",
    "     #.........#                ",
    "      #........#                ",
    "      #........#                ",
    "      ##########                ",
]
HOT_SPOT = (6, 0)
SIZE = 32


def pixels():
    rows = [row.ljust(SIZE)[:SIZE] for row in ART] + [" " * SIZE] * (SIZE - len(ART))
    return rows


def bitmap(rows):
    # BITMAPINFOHEADER with double height (XOR image + AND mask), rows bottom-up.
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = bytearray()
    for row in reversed(rows):
        for ch in row:
            if ch == "#":
                colour += bytes((0, 0, 0, 255))
            elif ch == ".":
                colour += bytes((255, 255, 255, 255))
            else:
                colour += bytes((0, 0, 0, 0))
    mask = bytearray()
    for row in reversed(rows):
        bits = 0
        for ch in row:
            bits = (bits << 1) | (1 if ch == " " else 0)
        mask += struct.pack(">I", bits)  # 32 pixels: one 4-byte row, already aligned
    return header + bytes(colour) + bytes(mask)


def main():
    image = bitmap(pixels())
    directory = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, HOT_SPOT[0], HOT_SPOT[1], len(image),
                        6 + 16)
    with open("HAND-M.CUR", "wb") as out:
        out.write(directory + entry + image)


if __name__ == "__main__":
    main()
