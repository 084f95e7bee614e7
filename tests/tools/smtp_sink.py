#!/usr/bin/python3
"""An SMTP sink on 127.0.0.1 for the mail tests.

Prints "PORT <n>" once it listens, then serves until killed. Every message it
takes is written to OUT/msg-N/:
  envelope.txt  "from <addr>", one "rcpt <addr>" per recipient, "tls 0|1",
                "auth <login>" when the client logged in
  headers.txt   one "Name: value" per header, encoded words decoded
  part-K.type, part-K.name, part-K.data  each leaf part: its content type,
                its file name (empty when none) and its decoded bytes

--tls none|starttls|implicit   what the server offers
--require-starttls             refuse mail before STARTTLS
--auth USER:PASS               require a login with that account
--auth-log FILE                with --auth: append "tls 0|1 <login> <password>"
                               for every login tried, right or wrong
--silent                       accept connections and never answer
--make-certs DIR               make a test authority (DIR/ca.pem) and a server
                               certificate for 127.0.0.1 signed by it, then exit
"""
import argparse
import asyncio
import email
import email.header
import email.policy
import os
import ssl
import subprocess
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def make_certs(d):
    os.makedirs(d, exist_ok=True)

    def run(*args):
        subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=pelmr test authority",
        "-keyout", f"{d}/ca.key", "-out", f"{d}/ca.pem")
    run("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout", f"{d}/server.key",
        "-out", f"{d}/server.csr")
    with open(f"{d}/ext.cnf", "w") as f:
        f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n")
    run("x509", "-req", "-in", f"{d}/server.csr", "-CA", f"{d}/ca.pem", "-CAkey", f"{d}/ca.key",
        "-CAcreateserial", "-days", "2", "-extfile", f"{d}/ext.cnf", "-out", f"{d}/server.pem")


class Handler:
    def __init__(self, out):
        self.out = out
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        d = os.path.join(self.out, f"msg-{self.count}")
        tmp = d + ".part"
        os.makedirs(tmp)
        with open(os.path.join(tmp, "envelope.txt"), "w") as f:
            f.write(f"from {envelope.mail_from}\n")
            for r in envelope.rcpt_tos:
                f.write(f"rcpt {r}\n")
            tls = bool(session.ssl) or server.transport.get_extra_info("ssl_object") is not None
            f.write(f"tls {1 if tls else 0}\n")
            if session.authenticated and session.auth_data:
                f.write(f"auth {session.auth_data}\n")
        with open(os.path.join(tmp, "raw.eml"), "wb") as f:
            f.write(envelope.original_content or envelope.content)
        msg = email.message_from_bytes(envelope.original_content or envelope.content, policy=email.policy.compat32)
        with open(os.path.join(tmp, "headers.txt"), "w") as f:
            for k, v in msg.items():
                f.write(f"{k}: {str(email.header.make_header(email.header.decode_header(v)))}\n")
        k = 0
        for part in msg.walk():
            if part.is_multipart():
                continue
            k += 1
            name = part.get_filename() or ""
            if name:
                name = str(email.header.make_header(email.header.decode_header(name)))
            with open(os.path.join(tmp, f"part-{k}.type"), "w") as f:
                f.write(part.get_content_type())
            with open(os.path.join(tmp, f"part-{k}.name"), "w") as f:
                f.write(name)
            with open(os.path.join(tmp, f"part-{k}.data"), "wb") as f:
                f.write(part.get_payload(decode=True) or b"")
        os.rename(tmp, d)
        return "250 OK"


async def main():
    p = argparse.ArgumentParser()
    p.add_argument("--out")
    p.add_argument("--tls", default="none", choices=["none", "starttls", "implicit"])
    p.add_argument("--certs")
    p.add_argument("--require-starttls", action="store_true")
    p.add_argument("--auth")
    p.add_argument("--auth-log")
    p.add_argument("--silent", action="store_true")
    p.add_argument("--make-certs")
    a = p.parse_args()
    if a.make_certs:
        make_certs(a.make_certs)
        return
    loop = asyncio.get_running_loop()
    if a.silent:
        async def hold(reader, writer):
            await asyncio.sleep(3600)
        server = await asyncio.start_server(hold, "127.0.0.1", 0)
    else:
        ctx = None
        if a.tls != "none":
            ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
            ctx.load_cert_chain(f"{a.certs}/server.pem", f"{a.certs}/server.key")
        kwargs = {}
        if a.auth:
            user, password = a.auth.split(":", 1)

            def authenticator(server, session, envelope, mechanism, auth_data):
                if a.auth_log and isinstance(auth_data, LoginPassword):
                    tls = 1 if session.ssl or server.transport.get_extra_info("ssl_object") is not None else 0
                    with open(a.auth_log, "a") as f:
                        f.write(f"tls {tls} {auth_data.login.decode()} {auth_data.password.decode()}\n")
                ok = (isinstance(auth_data, LoginPassword) and auth_data.login.decode() == user
                      and auth_data.password.decode() == password)
                return AuthResult(success=ok, auth_data=auth_data.login.decode() if ok else None)

            kwargs.update(authenticator=authenticator, auth_required=True, auth_require_tls=False)
        handler = Handler(a.out)

        def factory():
            return SMTP(handler, hostname="pelmr-sink", tls_context=ctx if a.tls == "starttls" else None,
                        require_starttls=a.require_starttls, **kwargs)

        server = await loop.create_server(factory, "127.0.0.1", 0, ssl=ctx if a.tls == "implicit" else None)
    print(f"PORT {server.sockets[0].getsockname()[1]}", flush=True)
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        sys.exit(0)
