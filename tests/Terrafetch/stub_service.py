#!/usr/bin/env python3
"""A local stand-in for the geoprocessing job service, over HTTPS on 127.0.0.1.

Usage: stub_service.py CERT KEY ZIP LOG
Prints "PORT <n>" once it listens. Every request is appended to LOG as "METHOD PATH".
Each path starts with "/<scenario>-<run>/": the run keeps its own poll count, and the scenario
changes one answer of the normal run (submit, executing twice, succeeded, results, download):
success, nojobid, statusfail, jobfailed, error, nonjson, bigstatus, longstatus, hold, never,
empty, html, httpurl, otherhost, results404, endlessstatus (a status answer that never ends),
endlessdownload (a download that never ends), heldcancel (a download that never ends, slowing
after 2 MB, and a cancel answered only once "/<run>/release" was asked, or after 15 s, logged as
"ANSWER PATH released" or "... unreleased"), emptyzip (a zip without members), textzip (a zip
holding only a text file), tricklestatus (a status answer at two bytes a second), slowdownload (a
download that never ends, slowing after 2 MB, with the cancel answered at once).
Each request's User-Agent goes to LOG.agents as "PATH AGENT".
"""
import http.server
import io
import json
import os
import socketserver
import ssl
import sys
import threading
import time
import zipfile

cert, key, zip_path, log_path = sys.argv[1:5]
lock = threading.Lock()
polls_by_run = {}
releases_by_run = {}


def release_event(run):
    with lock:
        return releases_by_run.setdefault(run, threading.Event())


def log(line):
    with lock:
        with open(log_path, "a") as f:
            f.write(line + "\n")


def log_agent(handler):
    with lock:
        with open(log_path + ".agents", "a") as f:
            f.write("%s %s\n" % (handler.path, handler.headers.get("User-Agent", "")))


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, body, status=200, kind="application/json"):
        data = body.encode() if isinstance(body, str) else body
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        try:
            self.wfile.write(data)
        except OSError:
            pass

    def endless(self, kind):
        """An answer without a length that never ends, until the client stops reading."""
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.end_headers()
        chunk = b"[" + b"1," * 32768
        try:
            while True:
                self.wfile.write(chunk)
        except OSError:
            pass

    def slowing(self, kind):
        """An answer without a length: 2 MB at once, then 64 KB every 50 ms, until the client stops."""
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.end_headers()
        chunk = b"[" + b"1," * 32768
        try:
            for _ in range(32):
                self.wfile.write(chunk)
            while True:
                self.wfile.write(chunk)
                self.wfile.flush()
                time.sleep(0.05)
        except OSError:
            pass

    def trickle(self, kind):
        """An answer without a length that comes at two bytes a second, until the client stops."""
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.end_headers()
        try:
            while True:
                self.wfile.write(b"  ")
                self.wfile.flush()
                time.sleep(1)
        except OSError:
            pass

    def split(self):
        """(scenario, run key, path below the run's prefix)."""
        parts = self.path.split("/", 2)
        run = parts[1] if len(parts) > 1 else ""
        rest = "/" + parts[2] if len(parts) > 2 else "/"
        return run.split("-")[0], run, rest

    def do_POST(self):
        log("POST " + self.path)
        log_agent(self)
        scenario, run, path = self.split()
        if scenario == "nojobid":
            self.answer('{"status": "accepted"}')
        else:
            self.answer('{"jobId": "j1", "jobStatus": "esriJobSubmitted"}')

    def do_GET(self):
        log("GET " + self.path)
        log_agent(self)
        scenario, run, path = self.split()
        port = self.server.server_address[1]
        base = "127.0.0.1:%d/%s" % (port, run)
        if path == "/release":
            release_event(run).set()
            self.answer("{}")
        elif path.startswith("/jobs/") and path.endswith("/cancel?f=json"):
            if scenario == "heldcancel":
                # Held until the test releases it (at most 15 s); the log says which came first.
                released = release_event(run).wait(15)
                log("ANSWER %s %s" % (self.path, "released" if released else "unreleased"))
            self.answer('{"jobId": "j1", "jobStatus": "esriJobCancelling"}')
        elif path.startswith("/jobs/") and path.endswith("/results/Output_File?f=json"):
            url = "https://%s/download/out.zip" % base
            if scenario == "httpurl":
                url = "http://%s/download/out.zip" % base
            elif scenario == "otherhost":
                url = "https://localhost:%d/%s/download/out.zip" % (port, run)
            if scenario == "results404":
                self.answer('{"error": "no such result"}', 404)
            else:
                self.answer(json.dumps({"paramName": "Output_File", "value": {"url": url}}))
        elif path.startswith("/jobs/") and path.endswith("?f=json"):
            with lock:
                polls = polls_by_run.get(run, 0) + 1
                polls_by_run[run] = polls
            if scenario == "endlessstatus":
                self.endless("application/json")
            elif scenario == "tricklestatus":
                self.trickle("application/json")
            elif scenario == "statusfail":
                self.answer("{}", 500)
            elif scenario == "jobfailed":
                self.answer('{"jobId": "j1", "jobStatus": "esriJobFailed"}')
            elif scenario == "error":
                self.answer('{"error": {"code": 400, "message": "Unable to complete operation."}}')
            elif scenario == "nonjson":
                self.answer("<html><body>Service unavailable</body></html>", 200, "text/html")
            elif scenario == "bigstatus":
                self.answer(json.dumps({"messages": list(range(10000)), "jobStatus": "esriJobSucceeded"}))
            elif scenario == "longstatus":
                # More than one 8192-byte chunk, the status last.
                text = json.dumps({"messages": ["x" * 8300], "jobStatus": "esriJobSucceeded"})
                self.answer(text)
            elif scenario == "hold":
                time.sleep(30)
                self.answer('{"jobStatus": "esriJobExecuting"}')
            elif scenario == "never" or polls <= 2:
                self.answer('{"jobId": "j1", "jobStatus": "esriJobExecuting"}')
            else:
                self.answer('{"jobId": "j1", "jobStatus": "esriJobSucceeded"}')
        elif path == "/download/out.zip":
            if scenario == "empty":
                self.answer(b"", 200, "application/zip")
            elif scenario == "endlessdownload":
                self.endless("application/zip")
            elif scenario in ("heldcancel", "slowdownload"):
                self.slowing("application/zip")
            elif scenario == "html":
                self.answer("<html><body>Not a zip</body></html>", 200, "text/html")
            elif scenario in ("emptyzip", "textzip"):
                data = io.BytesIO()
                with zipfile.ZipFile(data, "w") as archive:
                    if scenario == "textzip":
                        archive.writestr("readme.txt", "Landscape layers\n")
                self.answer(data.getvalue(), 200, "application/zip")
            else:
                with open(zip_path, "rb") as f:
                    self.answer(f.read(), 200, "application/zip")
        else:
            self.answer('{"error": "not found"}', 404)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # refused handshakes are part of the tests


context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server = Server(("127.0.0.1", 0), Handler)
server.socket = context.wrap_socket(server.socket, server_side=True)


def follow_parent(parent):
    # A test that dies without stopping the stub must not leave it running.
    while os.getppid() == parent:
        time.sleep(1)
    os._exit(0)


threading.Thread(target=follow_parent, args=(os.getppid(),), daemon=True).start()
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
