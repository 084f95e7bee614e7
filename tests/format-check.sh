#!/usr/bin/env bash
# Checks that the C++ lines a change touches are laid out as .clang-format
# says; untouched lines are left as they are. Prints what clang-format would
# make of the touched lines and fails when that differs from the code.
#
#   tests/format-check.sh           check; print the layout wanted, fail if any
#   tests/format-check.sh --fix     lay the touched lines out in the working tree
#
# The change is what differs from the base, working-tree edits included:
# - PELMR_FORMAT_BASE=COMMIT: from COMMIT to the working tree;
#   PELMR_FORMAT_BASE=A..B: from commit A to commit B (no working tree);
# - otherwise the merge base of HEAD with origin/main (or main), when HEAD
#   has commits of its own over it;
# - otherwise HEAD~1: on main itself, and in a clone that holds one branch
#   (CI's), the check covers the last commit, HEAD's own.
# A tree without git, or a clone without the commit before HEAD, is not
# checked (a note says so).
#
# The touched lines come from `git diff -M` so that a moved file counts by
# the lines its move changed, not as wholly new (git clang-format compares
# without rename detection). clang-format then runs over those lines only
# (--lines), as `git clang-format` does.
set -euo pipefail
cd "$(dirname "$0")/.."

note() { echo "format-check: $*" >&2; }

fix=0
case "${1:-}" in
--fix) fix=1 ;;
"") ;;
*) note "unknown argument $1 (only --fix)"; exit 2 ;;
esac

# A checkout owned by another user (CI running as root) is still ours to
# read: this script came from it.
export GIT_CONFIG_COUNT=1 GIT_CONFIG_KEY_0=safe.directory GIT_CONFIG_VALUE_0="$(pwd)"

if ! command -v git >/dev/null 2>&1 || ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    note "not a git checkout; the layout of changed lines is not checked"
    exit 0
fi
if ! command -v clang-format >/dev/null 2>&1; then
    note "clang-format is missing (./setup.sh installs it)"
    exit 1
fi

commit() { git rev-parse --verify -q "$1^{commit}" 2>/dev/null; }

from=""
to=""
if [ -n "${PELMR_FORMAT_BASE:-}" ]; then
    case "$PELMR_FORMAT_BASE" in
    *..*)
        from="$(commit "${PELMR_FORMAT_BASE%%..*}")" || { note "no commit ${PELMR_FORMAT_BASE%%..*}"; exit 1; }
        to="$(commit "${PELMR_FORMAT_BASE#*..}")" || { note "no commit ${PELMR_FORMAT_BASE#*..}"; exit 1; }
        ;;
    *)
        from="$(commit "$PELMR_FORMAT_BASE")" || { note "no commit $PELMR_FORMAT_BASE"; exit 1; }
        ;;
    esac
else
    head="$(commit HEAD)" || { note "no commit yet; nothing to check"; exit 0; }
    for ref in origin/main main; do
        if base="$(commit "$ref")" && base="$(git merge-base HEAD "$base" 2>/dev/null)" && [ "$base" != "$head" ]; then
            from="$base"
            break
        fi
    done
    if [ -z "$from" ]; then
        if ! from="$(commit HEAD~1)"; then
            note "no commit before HEAD in this clone (set PELMR_FORMAT_BASE); the layout of changed lines is not checked"
            exit 0
        fi
    fi
fi
target="the working tree"
[ -z "$to" ] || target="$(git rev-parse --short "$to")"
note "checking the lines changed from $(git rev-parse --short "$from") to $target"

# "file first last" per added or changed run of lines in the new version.
ranges="$(git -c core.quotePath=false diff -M -U0 --no-color --no-ext-diff --diff-filter=AMR \
    "$from" ${to:+"$to"} -- '*.cpp' '*.h' ':!*/node_modules/*' |
    awk '/^\+\+\+ / { file = substr($0, 7); next }
         /^@@ / {
             split($3, a, ",");
             start = substr(a[1], 2) + 0;
             count = (a[2] == "") ? 1 : a[2] + 0;
             if (count == 0) count = 1;   # a removal: check the line it leaves
             if (start > 0) print file, start, start + count - 1;
         }')"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failed=0
checked=0
for file in $(printf '%s\n' "$ranges" | awk 'NF == 3 { print $1 }' | sort -u); do
    if [ -n "$to" ]; then
        git show "$to:$file" >"$tmp/old"
    else
        [ -f "$file" ] || continue
        cp "$file" "$tmp/old"
    fi
    lines=()
    while read -r f first last; do
        [ "$f" = "$file" ] && lines+=("--lines=$first:$last")
    done <<<"$ranges"
    clang-format --style=file --assume-filename="$file" "${lines[@]}" <"$tmp/old" >"$tmp/new"
    checked=$((checked + 1))
    if cmp -s "$tmp/old" "$tmp/new"; then
        continue
    fi
    if [ "$fix" -eq 1 ] && [ -z "$to" ]; then
        cp "$tmp/new" "$file"
        note "laid out the changed lines of $file"
    else
        diff -u --label "a/$file" --label "b/$file" "$tmp/old" "$tmp/new" || true
        failed=1
    fi
done

if [ "$failed" -ne 0 ]; then
    note "the changed lines above are not laid out as .clang-format says;"
    note "tests/format-check.sh --fix applies it to the working tree (same base)"
    exit 1
fi
note "$checked changed file(s), layout as .clang-format says"
