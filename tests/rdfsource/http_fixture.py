#!/usr/bin/env python3
"""A small HTTP(S) server for the download tests, bound to loopback.

Usage: http_fixture.py ROOT [CERT KEY]
Prints the port on the first line of standard output, then serves:
  /files/NAME       the file ROOT/NAME (Content-Length set)
  /ua               the request's User-Agent header as the body
  /redirect/NAME    302 to /files/NAME
  /chunked/NAME     the file sent with chunked transfer encoding
  /slow             an endless slow body (for stopping a download)
  /trickle/NAME     the file (Content-Length set) in 1 KiB parts 20 ms apart
                    (for watching a download's progress)
  /dies/NAME        a Content-Length larger than the body, then the
                    connection closes (a broken transfer)
  /drip/NAME        the file (Content-Length set) at 2 bytes a second (a server
                    that trickles)
  /hits/NAME        how many times /files/NAME was asked for
  anything else     404
"""
import http.server
import os
import ssl
import sys
import threading
import time

ROOT = sys.argv[1]
HITS = {}
HITS_LOCK = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def body_of(self, prefix):
        name = self.path[len(prefix):]
        path = os.path.join(ROOT, name)
        if "/" in name or not os.path.isfile(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def do_GET(self):
        if self.path.startswith("/files/"):
            with HITS_LOCK:
                HITS[self.path] = HITS.get(self.path, 0) + 1
            body = self.body_of("/files/")
            if body is not None:
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("X-User-Agent-Seen", repr(self.headers.get("User-Agent")))
                self.end_headers()
                self.wfile.write(body)
                return
        elif self.path.startswith("/hits/"):
            with HITS_LOCK:
                body = str(HITS.get("/files/" + self.path[len("/hits/"):], 0)).encode("ascii")
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        elif self.path.startswith("/drip/"):
            body = self.body_of("/drip/")
            if body is not None:
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                try:
                    for i in range(0, len(body), 2):
                        self.wfile.write(body[i:i + 2])
                        self.wfile.flush()
                        time.sleep(1)
                except (BrokenPipeError, ConnectionResetError):
                    pass
                return
        elif self.path == "/ua":
            body = self.headers.get("User-Agent", "").encode("utf-8")
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        elif self.path.startswith("/redirect/"):
            self.send_response(302)
            self.send_header("Location", "/files/" + self.path[len("/redirect/"):])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        elif self.path.startswith("/chunked/"):
            body = self.body_of("/chunked/")
            if body is not None:
                self.send_response(200)
                self.send_header("Transfer-Encoding", "chunked")
                self.end_headers()
                for i in range(0, len(body), 7):
                    part = body[i:i + 7]
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(part), part))
                self.wfile.write(b"0\r\n\r\n")
                return
        elif self.path.startswith("/trickle/"):
            body = self.body_of("/trickle/")
            if body is not None:
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                try:
                    for i in range(0, len(body), 1024):
                        self.wfile.write(body[i:i + 1024])
                        self.wfile.flush()
                        time.sleep(0.02)
                except (BrokenPipeError, ConnectionResetError):
                    pass
                return
        elif self.path == "/slow":
            self.send_response(200)
            self.send_header("Content-Length", str(10 ** 9))
            self.end_headers()
            try:
                while True:
                    self.wfile.write(b"x" * 1024)
                    self.wfile.flush()
                    time.sleep(0.01)
            except (BrokenPipeError, ConnectionResetError):
                return
        elif self.path == "/endless":
            # A body without a length that never ends.
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            part = b"x" * 4096
            try:
                while True:
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(part), part))
            except (BrokenPipeError, ConnectionResetError):
                return
        elif self.path == "/quiet":
            # A server that sends a little, then goes quiet.
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(b"x" * 10)
            self.wfile.flush()
            time.sleep(30)
            return
        elif self.path.startswith("/dies/"):
            body = self.body_of("/dies/")
            if body is not None:
                self.send_response(200)
                self.send_header("Content-Length", str(len(body) * 2))
                self.end_headers()
                self.wfile.write(body)
                self.wfile.flush()
                self.close_connection = True
                return
        body = b"not here"
        self.send_response(404)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
if len(sys.argv) > 3:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[2], sys.argv[3])
    server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
