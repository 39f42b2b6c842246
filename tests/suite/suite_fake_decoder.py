"""A stand-in decoder for the suite tests: writes a raw file's frames to
standard output the way a decoder would, or fails in a chosen way.

  suite_fake_decoder.py copy RAW               all of RAW
  suite_fake_decoder.py fail RAW BYTES [ERR]   BYTES of RAW, three lines (or the file ERR) on
                                               stderr, exit 3
  suite_fake_decoder.py partial RAW BYTES      BYTES of RAW, exit 0
  suite_fake_decoder.py hang RAW BYTES PIDFILE BYTES of RAW, its pid to PIDFILE, then waits
  suite_fake_decoder.py linger RAW             all of RAW, closes its output, then waits
  suite_fake_decoder.py leave RAW PIDFILE      all of RAW, exit 0, leaving behind a sleep
                                               that holds its stderr (its pid to PIDFILE)
  suite_fake_decoder.py argv OUT RAW [WORD...] its arguments to OUT (JSON), then all of RAW
"""
import json
import os
import subprocess
import sys
import time


def write(raw, count=None):
    with open(raw, "rb") as f:
        data = f.read()
    sys.stdout.buffer.write(data if count is None else data[:int(count)])
    sys.stdout.buffer.flush()


def main(mode, *args):
    if mode == "copy":
        write(args[0])
    elif mode == "fail":
        write(args[0], args[1])
        if len(args) > 2:
            with open(args[2], "rb") as f:
                sys.stderr.buffer.write(f.read())
        else:
            sys.stderr.write("fake decoder: starting\nfake decoder: slice 3 is corrupt\n"
                             "fake decoder: giving up\n")
        return 3
    elif mode == "partial":
        write(args[0], args[1])
    elif mode == "hang":
        write(args[0], args[1])
        with open(args[2], "w") as f:
            f.write(str(os.getpid()))
        while True:
            time.sleep(1)
    elif mode == "linger":
        write(args[0])
        os.close(1)
        while True:
            time.sleep(1)
    elif mode == "leave":
        write(args[0])
        sleeper = subprocess.Popen(["sleep", "300"], stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL)
        with open(args[1], "w") as f:
            f.write(str(sleeper.pid))
    elif mode == "argv":
        with open(args[0], "w") as f:
            json.dump(sys.argv[1:], f)
        write(args[1])
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
