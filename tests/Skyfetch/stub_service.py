#!/usr/bin/env python3
"""A local stand-in for the weather services, over HTTPS on 127.0.0.1.

Usage: stub_service.py CERT KEY FIXTURES LOG
Prints "PORT <n>" once it listens. Every request is appended to LOG as "METHOD PATH".
The first path segment names the answer: a file of FIXTURES (sent with status 200), or
"status500" (an error page with status 500), "hold" (nothing for 30 s) or "endless" (an answer
that never ends). Each request's User-Agent goes to LOG.agents as "PATH AGENT". Paths starting with
"/MapClick.php" get the fixture "forecast.dwml", or, for a longitude no place has, a failure:
lon=181 "status500", lon=182 "page.html", lon=183 "endless", lon=184 an empty answer, and
lon=185 "forecast-stale.dwml" (hours that all lie before the observations end).
"point-dated" answers a point-forecast stream of every hour from its query's s=Y-M-D up to its
e=Y-M-D, as the service does for the days a fetch asks for.
"""
import datetime
import http.server
import os
import re
import socketserver
import ssl
import sys
import threading
import time

cert, key, fixtures, log_path = sys.argv[1:5]
lock = threading.Lock()


def log(line):
    with lock:
        with open(log_path, "a") as f:
            f.write(line + "\n")


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, data, status=200):
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        try:
            self.wfile.write(data)
        except OSError:
            pass

    def do_POST(self):
        log("POST " + self.path)
        with lock:
            with open(log_path + ".agents", "a") as f:
                f.write("%s %s\n" % (self.path, self.headers.get("User-Agent", "")))
        if self.path.startswith("/MapClick.php"):
            lon = re.search(r"lon=(-?\d+)", self.path)
            failures = {"181": "status500", "182": "page.html", "183": "endless", "184": "empty",
                        "185": "forecast-stale.dwml"}
            name = failures.get(lon.group(1) if lon else "", "forecast.dwml")
        else:
            name = self.path.split("/")[1].split("?")[0]
        if name == "hold":
            time.sleep(30)
            self.answer(b"")
            return
        if name == "endless":
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.end_headers()
            try:
                while True:
                    self.wfile.write(b"x" * 65536)
            except OSError:
                pass
            return
        if name == "point-dated":
            days = {k: datetime.datetime(int(y), int(m), int(d))
                    for k, y, m, d in re.findall(r"([se])=(\d+)-(\d+)-(\d+)", self.path)}
            lines = ["RAWS_ELEVATION: 3200", "RAWS_WINDS: Ave", "RAWS_UNITS: English", "",
                     "Year  Mth  Day   Time    Temp     RH    HrlyPcp   WindSpd  WindDir CloudCov"]
            hour = days.get("s")
            while hour and hour < days.get("e", hour):
                lines.append("%4d   %2d   %2d   %02d00      48     65       0.00        4     190    20"
                             % (hour.year, hour.month, hour.day, hour.hour))
                hour += datetime.timedelta(hours=1)
            self.answer(("\n".join(lines) + "\n").encode())
            return
        if name == "empty":
            self.answer(b"")
            return
        if name == "status500":
            self.answer(b"<html><body>Internal Server Error</body></html>", 500)
            return
        path = os.path.join(fixtures, os.path.basename(name))
        if not os.path.isfile(path):
            self.answer(b"not found", 404)
            return
        with open(path, "rb") as f:
            self.answer(f.read())


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


server = Server(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
