"""Writes COUNT generated source files into DIR for tools/compare-outputs/compare.sh:
plain words, tabs, comment marks, control bytes, line ends of every kind, UTF-8
and long lines, some longer than the read buffer.
Usage: make_inputs.py SEED COUNT DIR"""
import random, sys, os
def gen(r, path):
    kind = r.random()
    pieces = []
    words = ["int", "x", "/*", "*/", "//", "/", "*", "a/b", "c*d", "\t", "\t\t", " ", "é", "€", "ü",
             "\x02", "\x04", "\x13", "\x19", "\x01", "\x0c", "\x00", "\x1a", "\r", "\r\n", "\n",
             "\x1b", "\x7f", "\xc3", "/\n", "*\n", "*/\n", "/*\n", "//\n", "\t\n", "\r\r\n"]
    weights = [8,8,2,2,1,2,2,1,1,4,2,6,1,1,1,0.3,0.3,0.3,0.3,0.2,0.2,0.1,0.1,0.2,1,6,0.1,0.1,0.1,0.5,0.5,0.5,0.5,0.3,0.5,0.1]
    if not (kind < 0.3):  # rarer control bytes off in most files
        for i, w in enumerate(words):
            if w in ("\x00", "\x1a", "\x0c", "\x01", "\x1b", "\x7f", "\xc3", "\r", "\r\r\n"):
                weights[i] = 0.01
    weights[words.index("\x1a")] = 0.0005 if kind < 0.1 else 0
    n = r.choice([50, 300, 3000, 30000])
    out = []
    for _ in range(n):
        out.append(r.choices(words, weights)[0])
    if r.random() < 0.25:  # a long line, some over the buffer
        L = r.choice([500, 66000, 70000, 140000])
        line = "".join(r.choice("abc /*\t") for _ in range(L // 4)) + "x" * (L - L // 4)
        out.insert(r.randrange(len(out) + 1), line)
    if r.random() < 0.2:
        out.append(r.choice(["\r", "/", "*", "", "\x1a"]))
    data = "".join(out).encode("utf-8", "surrogatepass")
    if r.random() < 0.3:
        data = data.replace(b"\xc3\xa9", b"\xe9")  # invalid UTF-8 too
    open(path, "wb").write(data)
r = random.Random(int(sys.argv[1]))
for i in range(int(sys.argv[2])):
    gen(r, os.path.join(sys.argv[3], "f%03d.c" % i))
