"""Writes a long stream of raw frames to standard output, for the tests of
long checks: a block of frames again and again, another block in its place
at chosen repetitions.

  long_stream.py BLOCK TIMES [OTHER AT...]   BLOCK TIMES over; OTHER at each
                                             repetition AT (0-based)
"""
import sys


def main(block, times, other=None, *at):
    with open(block, "rb") as f:
        data = f.read()
    replacement = data
    if other is not None:
        with open(other, "rb") as f:
            replacement = f.read()
    chosen = {int(a) for a in at}
    out = sys.stdout.buffer
    for repetition in range(int(times)):
        out.write(replacement if repetition in chosen else data)
    out.flush()


if __name__ == "__main__":
    main(*sys.argv[1:])
