#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A misbehaving PostgreSQL server, played on 127.0.0.1 in front of a real one.

    pg_relay.py MODE LIFETIME_S [TARGET_PORT]

prints the port it listens on, then serves until LIFETIME_S have passed and
exits by itself. MODE:
  silent  takes every connection and never answers
  freeze  relays to TARGET_PORT until the client sends an INSERT, then passes
          nothing more either way (the connection stays open)
  slow    relays to TARGET_PORT, each chunk 20 ms late (a server far away)
"""
import selectors
import socket
import sys
import threading
import time

mode, lifetime = sys.argv[1], float(sys.argv[2])
target = int(sys.argv[3]) if len(sys.argv) > 3 else None
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(64)
print(listener.getsockname()[1], flush=True)
end = time.monotonic() + lifetime
held = []


def relay(client):
    server = socket.create_connection(("127.0.0.1", target))
    peer = {client: server, server: client}
    frozen = False
    sel = selectors.DefaultSelector()
    sel.register(client, selectors.EVENT_READ)
    sel.register(server, selectors.EVENT_READ)
    while time.monotonic() < end:
        for key, _ in sel.select(timeout=0.1):
            data = key.fileobj.recv(65536)
            if not data:
                return
            if mode == "freeze" and key.fileobj is client and b"INSERT" in data:
                frozen = True
            if frozen:
                continue
            if mode == "slow":
                time.sleep(0.02)
            peer[key.fileobj].sendall(data)


listener.settimeout(0.1)
while time.monotonic() < end:
    try:
        connection, _ = listener.accept()
    except socket.timeout:
        continue
    if mode == "silent":
        held.append(connection)
    else:
        threading.Thread(target=relay, args=(connection,), daemon=True).start()
