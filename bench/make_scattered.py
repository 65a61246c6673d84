"""Writes about N megabytes of ESC/P that prints each character at a random
column of an 850-inch line (ESC $, in 1/60 inch): 450 characters a line, some
30,000 a page. Bytes that the listing would not pass on as they are (line
ends, tabs, control bytes it acts on) never stand in a column.
Usage: make_scattered.py N FILE"""
import random
import sys

random.seed(29)
target = int(float(sys.argv[1]) * 1024 * 1024)
special = {0, 2, 4, 9, 10, 12, 13, 19, 25, 26, 27}
out = bytearray()
while len(out) < target:
    for _ in range(450):
        while True:
            column = random.randrange(850 * 60)
            low, high = column & 0xFF, column >> 8
            if low not in special and high not in special:
                break
        out += bytes([27, ord("$"), low, high, random.randrange(0x21, 0x7F)])
    out += b"\n"
with open(sys.argv[2], "wb") as f:
    f.write(out)
