#!/usr/bin/python3
"""An FTP server on loopback for the upload tests.

Serves one account on a free port of 127.0.0.1, prints the port on a line of its
own, and exits when its standard input ends (the test closes it, or the test
process goes away). A read-only account may log on and list, but not store.
"""
import argparse
import logging
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--folder", required=True, help="the account's home folder")
    parser.add_argument("--read-only", action="store_true", help="log-on and listing only")
    args = parser.parse_args()

    logging.disable(logging.CRITICAL)
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.folder, perm="elr" if args.read_only else "elradfmw")
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.banner = "test server ready"
    server = FTPServer(("127.0.0.1", 0), handler)

    thread = threading.Thread(target=server.serve_forever, kwargs={"timeout": 0.2}, daemon=True)
    thread.start()
    print(server.socket.getsockname()[1], flush=True)

    # Serve until standard input ends.
    while sys.stdin.buffer.read(4096):
        pass
    server.close_all()


if __name__ == "__main__":
    main()
