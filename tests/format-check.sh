#!/usr/bin/env bash
# Checks that every C++ file of the tree is laid out as .clang-format says.
# Whole files, so the check needs no history: a badly laid-out line fails it
# wherever it is and whichever commit brought it.
#
#   tests/format-check.sh           check; print what clang-format wants, fail if anything differs
#   tests/format-check.sh --fix     lay out every file that differs, in place
#
# The files are the .cpp and .h files git knows of (tracked, and new ones not
# ignored), less those deleted from the working tree; outside a git checkout,
# those under the project's own folders.
# It fails closed: without clang-format, or when a file cannot be read, it
# fails rather than passing unchecked.
set -euo pipefail
cd "$(dirname "$0")/.."

note() { echo "format-check: $*" >&2; }

fix=0
case "${1:-}" in
--fix) fix=1 ;;
"") ;;
*) note "unknown argument $1 (only --fix)"; exit 2 ;;
esac

if ! command -v clang-format >/dev/null 2>&1; then
    note "clang-format is missing (./setup.sh installs it)"
    exit 1
fi

# A checkout owned by another user (CI running as root) is still ours to
# read: this script came from it.
export GIT_CONFIG_COUNT=1 GIT_CONFIG_KEY_0=safe.directory GIT_CONFIG_VALUE_0="$(pwd)"

list="$(mktemp)"
trap 'rm -f "$list"' EXIT
if command -v git >/dev/null 2>&1 && git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    # A file deleted in the working tree but still in the index is being
    # removed, not badly laid out: it is left out. One that is there but
    # cannot be read stays in, and fails the check.
    spec=('*.cpp' '*.h' ':!:*/node_modules/*')
    deleted="$(mktemp)"
    trap 'rm -f "$list" "$deleted"' EXIT
    git -c core.quotePath=false ls-files -z --deleted -- "${spec[@]}" | LC_ALL=C sort -z >"$deleted"
    git -c core.quotePath=false ls-files -z --cached --others --exclude-standard -- "${spec[@]}" |
        LC_ALL=C sort -z -u | LC_ALL=C comm -z -23 - "$deleted" >"$list"
else
    find bench command_line gui_client gui_components libpelcore pelmrs platform tests \
        -name node_modules -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print0 >"$list"
fi
count="$(tr -cd '\0' <"$list" | wc -c)"
if [ "$count" -eq 0 ]; then
    note "no C++ files found; nothing was checked"
    exit 1
fi

if [ "$fix" -eq 1 ]; then
    xargs -0 -n 32 -P "$(nproc)" clang-format --style=file -i <"$list"
    note "laid out $count file(s) as .clang-format says"
    exit 0
fi

# Each file clang-format would change (or could not read) is named with the
# lines it wants; xargs exits non-zero when any did.
if ! xargs -0 -n 32 -P "$(nproc)" clang-format --style=file --dry-run --Werror --ferror-limit=5 <"$list"; then
    note "the files above are not laid out as .clang-format says;"
    note "tests/format-check.sh --fix lays them out"
    exit 1
fi
note "$count file(s), layout as .clang-format says"
