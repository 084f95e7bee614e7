#!/usr/bin/env bash
# Installs every package the build and the tests need (Debian 12, as root or
# through sudo) and builds everything into build/.
set -euo pipefail
cd "$(dirname "$0")"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

PACKAGES=(
    build-essential cmake ninja-build pkg-config
    libgtest-dev libgmock-dev
    libssl-dev zlib1g-dev
    libpcre2-dev libpugixml-dev libzip-dev
    unixodbc-dev libsqliteodbc odbc-postgresql postgresql
    libsmbclient-dev
    # An SMB server of our own (smbd on a private loopback) for the end-to-end
    # batch search over a real share (tests/command_line/PelimorBatchSearchTest).
    samba
    libxml2-utils unzip zip util-linux
    # Tests that stand one IPv6 host's /64 on the loopback (tests/common/SourceAddress.h).
    iproute2
    libcurl4-openssl-dev python3-aiosmtpd openssl
    libpam0g-dev libpam-wrapper libnss-wrapper
    # The server's web interface: an HTTP(S) server library over GnuTLS.
    libmicrohttpd-dev
    # The hashing workers' batched system calls (io_uring).
    liburing-dev
    python3-html5lib jq
    # The browser of the web interface's tests (tests/web drives it headless).
    chromium
    libcairo2-dev libpango1.0-dev libfontconfig-dev fonts-dejavu-core libxlsxwriter-dev
    poppler-utils python3-openpyxl
    # Fuzz targets and the sanitizer runs (tests/fuzz/run.sh, tests/sanitize.sh).
    clang libclang-rt-14-dev
    # The layout check of every C++ file in ./test.sh (tests/format-check.sh).
    clang-format
    qt6-base-dev qt6-qpa-plugins
)

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -q
    $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
fi

# The browser tests' driver, playwright-core, pinned by tests/web's lock file;
# it uses the chromium above and downloads no browser of its own.
if ! command -v npm >/dev/null 2>&1; then
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends nodejs npm </dev/null
fi
(cd tests/web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund)

# Optimised, with line tables and function names (-g1): enough for a
# backtrace, at four fifths of the compile time full debug information takes.
light_flags="-O2 -g1 -DNDEBUG"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="$light_flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$light_flags"
cmake --build build -j "$(nproc)"
