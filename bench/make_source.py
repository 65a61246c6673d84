"""Writes a C-like source of about N megabytes: tabs, comments, long lines."""
import random
import sys

random.seed(7)
target = int(sys.argv[1]) * 1024 * 1024
words = ["int", "count", "buffer", "return", "if", "while", "for", "value", "next",
         "struct", "node", "size_t", "length", "=", "+", "(", ")", ";", "{", "}"]
with open(sys.argv[2], "w") as out:
    size, n, chunk = 0, 0, []
    while size < target:
        n += 1
        kind = n % 9
        if kind == 0:
            line = "/* block comment number %d starts here\n *\tand goes on\n */" % n
        elif kind == 3:
            line = "\t" * random.randint(1, 4) + " ".join(
                random.choice(words) for _ in range(random.randint(20, 40)))
        elif kind == 5:
            line = "\tx = y + %d;\t// line comment %d" % (n, n)
        else:
            line = "\t" * random.randint(0, 3) + " ".join(
                random.choice(words) for _ in range(random.randint(2, 9)))
        chunk.append(line)
        size += len(line) + 1
        if len(chunk) >= 10000:
            out.write("\n".join(chunk) + "\n")
            chunk = []
    out.write("\n".join(chunk) + "\n")
