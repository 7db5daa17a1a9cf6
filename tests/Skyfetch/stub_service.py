#!/usr/bin/env python3
"""A local stand-in for the weather services, over HTTPS on 127.0.0.1.

Usage: stub_service.py CERT KEY FIXTURES LOG
Prints "PORT <n>" once it listens. Every request is appended to LOG as "METHOD PATH".
The first path segment names the answer: a file of FIXTURES (sent with status 200), or
"status500" (an error page with status 500), "hold" (nothing for 30 s) or "endless" (an answer
that never ends). Each request's User-Agent goes to LOG.agents as "PATH AGENT". Paths starting with
"/MapClick.php" get the fixture "forecast.dwml", or, for a longitude no place has, a failure:
lon=181 "status500", lon=182 "page.html", lon=183 "endless", lon=184 an empty answer, and
lon=185 "forecast-stale.dwml" (hours that all lie before the observations end) and lon=186
"primary-cut.dwml" (a forecast cut short); lon=187 and lon=188 a made forecast (see below) of New
York's clock from 04:00 of 8 March 2026 and from 03:00 of 1 November 2026, and lon=189 one from
the second 01:00 of 1 November 2026 (on standard time), with 0.20 inch in that hour.
"point-dated" answers a point-forecast stream of every hour from its query's s=Y-M-D up to its
e=Y-M-D, as the service does for the days a fetch asks for.
"made" answers as the source kind= (point, archive, csv, dwml) does, one record a hour from
from=YYYYMMDDHH through to=YYYYMMDDHH, less n= hours from skip=YYYYMMDDHH, with the damage= asked
for: cut (cut half way, then a garbage line), noeol (the last line without its last character and
its line end), big (a 300-digit temperature), nul (a record ending in NUL bytes), month13 (a
record of month 13), short (a record missing a field), sign (a temperature "+-5"), tworecords (an
archive row holding the elements of the next one too), header (a point stream's column header
with an extra name), notemp (a point record without its temperature), rh0 (a record of humidity
0), norain (a point record, the first of an hour given twice, whose rain is the missing marker
-999.00) or none. The csv and dwml times carry the offset tz=+HHMM or -HHMM (default: Z for
csv, -07:00 for dwml). With clock=ZONE (archive, csv, dwml) the hours are those of the zone's own
clock from from through to, its daylight time included: an hour repeated when daylight time ends
comes twice (first temperature 46 and 0.10 inch, then 47 and 0.15 more), an hour skipped when it
begins not at all, and the times carry the zone's offset of each (a point stream gives the
hours alone). With rain=YYYYMMDDHH the only rain is 0.20 inch (or drop=, written with as many
decimals) at the reading of that clock hour (its second reading when the hour comes twice and
fold=1), and with after=N another such drop at the reading N hours after it; the archive's
pp_amt is the station's rolling total of the 24 hours up to each reading, counted by instants
(hours without clock= are those of a fixed offset). With miss=YYYYMMDDHH the reading of that
clock hour is left out (its second one when the hour comes twice and missfold=1, both with
missfold=2), as a station that missed a report.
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
import zoneinfo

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
                        "185": "forecast-stale.dwml", "186": "primary-cut.dwml"}
            name = failures.get(lon.group(1) if lon else "", "forecast.dwml")
            # Forecasts that begin on the night of a clock change.
            changeNights = {"187": "kind=dwml&from=2026030804&to=2026030923&clock=America/New_York",
                            "188": "kind=dwml&from=2026110103&to=2026110223&clock=America/New_York",
                            "189": "kind=dwml&from=2026110101&to=2026110223&clock=America/New_York"
                                   "&miss=2026110101&rain=2026110101&fold=1"}
            if lon and lon.group(1) in changeNights:
                self.answer(made(dict(re.findall(r"(\w+)=([^&;]*)", changeNights[lon.group(1)]))))
                return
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
        if name == "made":
            self.answer(made(dict(re.findall(r"(\w+)=([^&;]*)", self.path.split("?", 1)[-1]))))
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


def made(query):
    hour_of = lambda text: datetime.datetime.strptime(text, "%Y%m%d%H")
    kind, damage = query.get("kind", "point"), query.get("damage", "none")
    hours, hour = [], hour_of(query["from"])
    skipped = set()
    if "skip" in query:
        first = hour_of(query["skip"])
        skipped = {first + datetime.timedelta(hours=i) for i in range(int(query.get("n", "1")))}
    while hour <= hour_of(query["to"]):
        if hour not in skipped:
            hours.append(hour)
        hour += datetime.timedelta(hours=1)
    # Each hour's offset ("+HH:MM"), and rain as a running total (archive: the day's, csv: since
    # the start) and as the hour's own (dwml).
    offsets, totals, amounts = None, ["0.00"] * len(hours), ["0.00"] * len(hours)
    temps = ["48"] * len(hours)
    if "clock" in query:
        zone = zoneinfo.ZoneInfo(query["clock"])
        first = hour_of(query["from"]).replace(tzinfo=zone).astimezone(datetime.timezone.utc)
        last = hour_of(query["to"]).replace(tzinfo=zone, fold=1).astimezone(datetime.timezone.utc)
        hours, offsets, totals, amounts, temps, instants = [], [], [], [], [], []
        total, day = 0.0, None
        while first <= last:
            instants.append(first.replace(tzinfo=None))
            local = first.astimezone(zone)
            naive = local.replace(tzinfo=None)
            if kind == "archive" and naive.date() != day:
                total, day = 0.0, naive.date()
            rain, temp = "0.00", "48"
            if hours and hours[-1] == naive:
                rain, temp = "0.15", "47"
                temps[-1], amounts[-1] = "46", "0.10"
                total += 0.10
                totals[-1] = "%.2f" % total
            total += float(rain)
            hours.append(naive)
            offsets.append(local.strftime("%z")[:3] + ":" + local.strftime("%z")[3:])
            totals.append("%.2f" % total)
            amounts.append(rain)
            temps.append(temp)
            first += datetime.timedelta(hours=1)
    if "rain" in query:
        instants = instants if "clock" in query else hours
        wet = [i for i, h in enumerate(hours) if h == hour_of(query["rain"])]
        drops, drop = [0.0] * len(hours), float(query.get("drop", "0.20"))
        if wet:
            first = wet[-1] if query.get("fold") == "1" else wet[0]
            drops[first] = drop
            if "after" in query:
                later = instants[first] + datetime.timedelta(hours=int(query["after"]))
                for i, at in enumerate(instants):
                    if at == later:
                        drops[i] = drop
        day = datetime.timedelta(hours=24)
        totals = ["%.2f" % sum(d for i, d in zip(instants, drops) if at - day < i <= at) for at in instants]
        if kind == "csv":
            totals = ["%.2f" % sum(drops[:j + 1]) for j in range(len(hours))]
        places = max(2, len(query.get("drop", "0.20").split(".")[-1]))
        amounts = ["%.*f" % (places, d) for d in drops]
    if "miss" in query:
        # The station missed this report (its second when the hour comes twice and missfold=1);
        # its gauge went on, so the totals after it are the same.
        at = [i for i, h in enumerate(hours) if h == hour_of(query["miss"])]
        gone = at if query.get("missfold") == "2" else at[-1:] if query.get("missfold") == "1" else at[:1]
        for i in reversed(gone):
            for column in (hours, offsets, totals, amounts, temps):
                if column:
                    del column[i]
    middle = len(hours) // 2
    if damage == "big":
        temps[middle] = "9" * 300
    if damage == "sign":
        temps[middle] = "+-5"
    tz = query.get("tz")
    offset = tz[:3] + ":" + tz[3:] if tz else None
    offsets = offsets or [offset] * len(hours)
    if kind == "point":
        lines = ["RAWS_ELEVATION: 3200", "RAWS_WINDS: Ave", "RAWS_UNITS: English", "",
                 "Year  Mth  Day   Time    Temp     RH    HrlyPcp   WindSpd  WindDir CloudCov"]
        head = len(lines)
        for h, t, a in zip(hours, temps, amounts):
            lines.append("%4d   %2d   %2d   %02d00    %4s     65   %8s        4     190    20"
                         % (h.year, h.month, h.day, h.hour, t, a))
        if damage == "month13":
            lines[head + middle] = lines[head + middle].replace("%4d   %2d" % (hours[middle].year, hours[middle].month),
                                                                "%4d   13" % hours[middle].year, 1)
        if damage == "short":
            lines[head + middle] = lines[head + middle].rsplit(" ", 1)[0]
        if damage == "header":
            lines[head - 1] += " Extra"
        if damage == "notemp":
            lines[head + middle] = lines[head + middle].replace("      48     65", "            65", 1)
        if damage == "rh0":
            lines[head + middle] = lines[head + middle].replace("     65  ", "      0  ", 1)
        if damage == "norain":
            twice = [i for i in range(1, len(hours)) if hours[i] == hours[i - 1]]
            at = head + (twice[0] - 1 if twice else middle)
            lines[at] = lines[at].replace("     65   %8s" % amounts[at - head], "     65    -999.00", 1)
    elif kind == "archive":
        lines = ['<?xml version="1.0"?>', "<data>"]
        head = len(lines)
        for h, t, p in zip(hours, temps, totals):
            lines.append("  <row><obs_dt>%04d-%02d-%02d</obs_dt><obs_tm>%d</obs_tm><dry_temp>%s</dry_temp><rh>65</rh>"
                         "<wind_sp>4</wind_sp><wind_dir>190</wind_dir><solradiation>0</solradiation>"
                         "<pp_amt>%s</pp_amt></row>" % (h.year, h.month, h.day, h.hour, t, p))
        if damage == "month13":
            lines[head + middle] = lines[head + middle].replace("-%02d-" % hours[middle].month, "-13-", 1)
        if damage == "short":
            lines[head + middle] = lines[head + middle].replace("<rh>65</rh>", "")
        if damage == "rh0":
            lines[head + middle] = lines[head + middle].replace("<rh>65</rh>", "<rh>0</rh>")
        if damage == "tworecords":
            lines[head + middle] = lines[head + middle].replace("</row>", "") + \
                lines[head + middle + 1].replace("  <row>", "", 1)
            del lines[head + middle + 1]
        lines.append("</data>")
    elif kind == "csv":
        lines = ["# STATION: TEST1",
                 "Station_ID,Date_Time,air_temp_set_1,relative_humidity_set_1,wind_speed_set_1,"
                 "wind_direction_set_1,solar_radiation_set_1,precip_accum_set_1",
                 ",,Fahrenheit,%,Miles/hour,Degrees,W/m**2,Inches"]
        head = len(lines)
        for h, t, o, p in zip(hours, temps, offsets, totals):
            lines.append("TEST1,%04d-%02d-%02dT%02d:00:00%s,%s,65,4,190,0,%s"
                         % (h.year, h.month, h.day, h.hour, o or "Z", t, p))
        if damage == "month13":
            lines[head + middle] = lines[head + middle].replace("-%02d-" % hours[middle].month, "-13-", 1)
        if damage == "short":
            lines[head + middle] = lines[head + middle][:len(lines[head + middle]) // 2]
        if damage == "rh0":
            lines[head + middle] = lines[head + middle].replace(",65,", ",0,")
    else:
        values = lambda v: "".join("<value>%s</value>" % x for x in v)
        lines = ['<?xml version="1.0"?>', "<dwml>", "  <data>",
                 '    <location><location-key>point1</location-key><height>3200</height></location>',
                 '    <time-layout time-coordinate="local">', "      <layout-key>k-p1h</layout-key>"]
        head = len(lines)
        for h, o in zip(hours, offsets):
            e = h + datetime.timedelta(hours=1)
            lines.append("      <start-valid-time>%s</start-valid-time><end-valid-time>%s</end-valid-time>"
                         % (h.strftime("%Y-%m-%dT%H:00:00") + (o or "-07:00"),
                            e.strftime("%Y-%m-%dT%H:00:00") + (o or "-07:00")))
        if damage == "month13":
            lines[head + middle] = lines[head + middle].replace(
                hours[middle].strftime("%Y-%m-"), hours[middle].strftime("%Y-13-"), 1)
        if damage == "short":
            lines[head + middle] = lines[head + middle].replace("<start-valid-time>", "<start-valid-time>T", 1)
        n = len(hours)
        lines += ["    </time-layout>", '    <parameters applicable-location="point1">',
                  '      <temperature type="hourly">%s</temperature>' % values(temps),
                  '      <probability-of-precipitation type="floating">%s</probability-of-precipitation>'
                  % values(["10"] * n),
                  '      <wind-speed type="gust">%s</wind-speed>' % values(["8"] * n),
                  '      <wind-speed type="sustained">%s</wind-speed>' % values(["4"] * n),
                  '      <direction type="wind">%s</direction>' % values(["190"] * n),
                  '      <cloud-amount type="total">%s</cloud-amount>' % values(["20"] * n),
                  '      <humidity type="relative">%s</humidity>' % values(["65"] * n),
                  '      <hourly-qpf type="floating">%s</hourly-qpf>' % values(amounts),
                  "    </parameters>", "  </data>", "</dwml>"]
        head = len(lines) - 11
    text = "\n".join(lines) + "\n"
    if damage == "nul":
        line = lines[head + middle] if kind != "dwml" else lines[6 + middle]
        text = text.replace(line + "\n", line + "\0\0\0\n", 1)
    if damage == "cut":
        text = text[:len(text) // 2] + "\n2026   99   99   9999 garbage\n"
    if damage == "noeol":
        text = text[:-2]
    return text.encode()


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


server = Server(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
