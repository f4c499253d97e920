#!/usr/bin/python3
"""Configures the host build in scratch folders: Google settings that would
weaken the ID-token check are refused, and the client secret lands in the
generated header and nowhere else in the build folder."""

import os
import shutil
import subprocess
import sys
import tempfile

SECRET = "GOCSPX-only-in-the-header_0123456789"
HEADER = os.path.join("src", "google_auth", "generated", "google_sign_in_build_values.h")


def configure(cmake, source, build, page, settings=None, definitions=()):
    env = {name: value for name, value in os.environ.items() if not name.startswith("KINETTA_GOOGLE_")}
    env.update(settings or {})
    return subprocess.run([cmake, "-S", source, "-B", build, "-DKINETTA_BUILD_TESTS=OFF",
                           f"-DKINETTA_WEB_DIST={page}", *definitions],
                          env=env, capture_output=True, text=True)


def files_holding(build, text):
    found = []
    for folder, _, names in os.walk(build):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as file:
                if text.encode() in file.read():
                    found.append(os.path.relpath(path, build))
    return sorted(found)


def header_secret(build):
    with open(os.path.join(build, HEADER)) as file:
        line = next(line for line in file if "client_secret[]" in line)
    return line.split('"')[1]


def main(cmake, source):
    scratch = tempfile.mkdtemp(prefix="kinetta-configure-")
    page = os.path.join(scratch, "page")
    os.mkdir(page)
    open(os.path.join(page, "index.html"), "w").close()
    failures = []

    def check(what, condition, detail=""):
        if not condition:
            failures.append(f"{what}: {detail}")

    try:
        for issuer, accepted in [("", False), ("https://", False), ("https:", False), ("http://", False),
                                 ("accounts.google.com", True), ("issuer.test:8443", True)]:
            build = os.path.join(scratch, f"issuer-{len(issuer)}-{accepted}")
            result = configure(cmake, source, build, page, {"KINETTA_GOOGLE_ISSUER": issuer})
            refused = result.returncode != 0 and "KINETTA_GOOGLE_ISSUER must be a host name" in result.stderr
            check(f"issuer {issuer!r}", (result.returncode == 0) if accepted else refused,
                  result.stderr[-400:])

        build = os.path.join(scratch, "secret")
        result = configure(cmake, source, build, page, {"KINETTA_GOOGLE_CLIENT_SECRET": SECRET})
        check("configure with the secret", result.returncode == 0, result.stderr[-400:])
        check("the secret is only in the header", files_holding(build, SECRET) == [HEADER],
              files_holding(build, SECRET))
        # CMake runs again by itself during a build, without the variable.
        result = configure(cmake, source, build, page)
        check("configure again", result.returncode == 0, result.stderr[-400:])
        check("a second configure keeps the secret", header_secret(build) == SECRET, header_secret(build))
        check("and still only in the header", files_holding(build, SECRET) == [HEADER],
              files_holding(build, SECRET))
        result = configure(cmake, source, build, page, {"KINETTA_GOOGLE_CLIENT_SECRET": ""})
        check("an empty variable clears the secret", header_secret(build) == "", header_secret(build))

        build = os.path.join(scratch, "secret-definition")
        result = configure(cmake, source, build, page, definitions=[f"-DKINETTA_GOOGLE_CLIENT_SECRET={SECRET}"])
        check("configure with -D", result.returncode == 0, result.stderr[-400:])
        check("a secret given by -D leaves the cache", files_holding(build, SECRET) == [HEADER],
              files_holding(build, SECRET))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    if failures:
        sys.exit("build settings:\n  " + "\n  ".join(failures))
    print("build settings: ok")


if __name__ == "__main__":
    main(*sys.argv[1:3])
