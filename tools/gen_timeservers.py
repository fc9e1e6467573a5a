#!/usr/bin/env python3
"""Write the list of time servers that the clock synchronisation offers.

Usage: gen_timeservers.py [LIST [OUT_DIR]]

Reads LIST (default tools/data/timeservers.txt: "host<TAB>location" lines,
'#' starts a comment) and writes OUT_DIR/net/timeservers.txt (OUT_DIR
defaults to the project's resources folder): for each server, in the list's
order, its host line and its location line, each ended by CR LF, in
Windows-1252 and without a terminating zero.

The dialog shows the hosts sorted and preselects entry DEFAULT_INDEX of that
order until the user has synchronised once, so the generator checks that a
sensible public server stands there.
"""
import os
import re
import sys

COUNT = 120
MAX_HOST = 30
MAX_LOCATION = 64
DEFAULT_INDEX = 98
DEFAULT_HOST = "time.nist.gov"
HOST_RE = re.compile(r"^[a-z0-9]+(\.[a-z0-9]+)+$")


def read_list(path):
    servers = []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            parts = line.split("\t")
            if len(parts) != 2:
                raise SystemExit("%s:%d: want host<TAB>location" % (path, number))
            host, location = parts[0].strip(), parts[1].strip()
            if not HOST_RE.match(host) or len(host) > MAX_HOST:
                raise SystemExit("%s:%d: bad host name %r" % (path, number, host))
            if not location or len(location) > MAX_LOCATION:
                raise SystemExit("%s:%d: location must have 1..%d characters" % (path, number, MAX_LOCATION))
            if "-" in line or "'" in line:
                raise SystemExit("%s:%d: no hyphens or apostrophes" % (path, number))
            location.encode("cp1252")
            servers.append((host, location))
    return servers


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    list_path = argv[1] if len(argv) > 1 else os.path.join(here, "data", "timeservers.txt")
    out_dir = argv[2] if len(argv) > 2 else os.path.join(here, "..", "resources")
    servers = read_list(list_path)
    if len(servers) != COUNT:
        raise SystemExit("%d servers listed, %d wanted" % (len(servers), COUNT))
    hosts = [h for h, _ in servers]
    if len(set(hosts)) != len(hosts):
        raise SystemExit("a host is listed twice")
    # Lower-case ASCII hosts sort by their bytes, as the dialog's combo does.
    shown = sorted(hosts)
    if shown[DEFAULT_INDEX] != DEFAULT_HOST:
        raise SystemExit("entry %d of the sorted list is %s, not %s" % (DEFAULT_INDEX, shown[DEFAULT_INDEX], DEFAULT_HOST))

    out = bytearray()
    for host, location in servers:
        out += host.encode("cp1252") + b"\r\n" + location.encode("cp1252") + b"\r\n"
    os.makedirs(os.path.join(out_dir, "net"), exist_ok=True)
    with open(os.path.join(out_dir, "net", "timeservers.txt"), "wb") as f:
        f.write(out)
    print("%d servers, %d bytes; default %s" % (len(servers), len(out), DEFAULT_HOST))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
