#!/usr/bin/env bash
# scripts/test-session hands back the status of the command it ran and leaves
# none of its folders behind, whatever the command ends with.
set -euo pipefail
script=${1:?usage: test-session-test.sh path/to/test-session}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
for want in 0 3; do
    mkdir "$work/tmp"
    got=0
    # The command sees its two folders and the Secret Service (a keyring daemon
    # still starting as the bus goes stays on).
    TMPDIR="$work/tmp" bash "$script" bash -c '
        test -d "$XDG_RUNTIME_DIR" && test -d "$XDG_DATA_HOME" || exit 9
        for _ in $(seq 100); do
            dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
                org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets | grep -q "boolean true" && exit "$0"
            sleep 0.1
        done
        exit 8' "$want" 2>/dev/null || got=$?
    [ "$got" = "$want" ] || { echo "FAIL: ended with $got, not $want"; fail=1; }
    left=$(ls -A "$work/tmp")
    [ -z "$left" ] || { echo "FAIL: left behind in the temporary folder: $left"; fail=1; }
    rm -rf "$work/tmp"
done
exit "$fail"
