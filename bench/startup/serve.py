#!/usr/bin/env python3
"""Serves a built page folder on 127.0.0.1 for the start-up benchmark.

A request for /__loaded (sent by the page's load handler that the benchmark
adds to its copy of index.html) is recorded as the wall-clock time in
milliseconds, one line per hit, in the file given as the third argument.

    serve.py DIR PORT LOADED_FILE
"""
import functools
import http.server
import sys
import time


class Handler(http.server.SimpleHTTPRequestHandler):
    loaded_file = ""

    def do_GET(self):  # noqa: N802 (http.server's naming)
        if self.path.startswith("/__loaded"):
            with open(self.loaded_file, "a", encoding="utf-8") as out:
                out.write(f"{int(time.time() * 1000)}\n")
            self.send_response(204)
            self.end_headers()
            return
        super().do_GET()

    def log_message(self, *args):
        pass


def main():
    directory, port, loaded = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    Handler.loaded_file = loaded
    handler = functools.partial(Handler, directory=directory)
    with http.server.ThreadingHTTPServer(("127.0.0.1", port), handler) as server:
        server.serve_forever()


if __name__ == "__main__":
    main()
