#!/usr/bin/env python3
"""Reads a server's answers with h11, a strict HTTP/1.1 parser, as the client that sent them would.

stdin: JSON {"methods": [...], "version": "1.1" | "1.0", "data": hex of every byte the server sent, "closed": bool}
(one method per request sent, in order). stdout: JSON {"answers": [{status, version, headers, body}], "error": text
or null, "left": bytes left after the last answer}. An interim 1xx answer is listed with its status and no body.
"""
import json
import sys

import h11


def main():
    job = json.load(sys.stdin)
    data = bytes.fromhex(job["data"])
    answers = []
    error = None
    for method in job["methods"]:
        if not data and not job["closed"]:
            break
        conn = h11.Connection(h11.CLIENT)
        # h11 sends HTTP/1.1 only: an HTTP/1.0 request is stood for by one that closes, whose answer is read the same way.
        headers = [("Host", "till")] + ([("Connection", "close")] if job["version"] == "1.0" else [])
        conn.send(h11.Request(method=method, target="/", headers=headers))
        conn.send(h11.EndOfMessage())
        conn.receive_data(data)
        data = b""
        answer = None
        try:
            while True:
                event = conn.next_event()
                if event is h11.NEED_DATA:
                    if job["closed"] and conn.their_state is not h11.CLOSED:
                        conn.receive_data(b"")
                        job["closed"] = False  # the end is told once
                        continue
                    error = "answer cut short"
                    break
                if isinstance(event, h11.InformationalResponse):
                    answers.append({"status": event.status_code, "version": event.http_version.decode(),
                                    "headers": [], "body": ""})
                elif isinstance(event, h11.Response):
                    answer = {"status": event.status_code, "version": event.http_version.decode(),
                              "headers": [[k.decode(), v.decode()] for k, v in event.headers], "body": b""}
                elif isinstance(event, h11.Data):
                    answer["body"] += event.data
                elif isinstance(event, (h11.EndOfMessage, h11.ConnectionClosed)):
                    break
        except h11.RemoteProtocolError as e:
            error = "invalid answer: %s" % e
        if answer is not None:
            answer["body"] = answer["body"].decode("utf-8", "replace")
            answers.append(answer)
        if error:
            break
        data, closed = conn.trailing_data
        if closed:
            job["closed"] = True
    json.dump({"answers": answers, "error": error, "left": len(data)}, sys.stdout)


main()
