#!/usr/bin/env bash
# scripts/install-deps against a fake dpkg-query, apt-get and sudo on PATH:
# it asks dpkg-query once for every package, and installs exactly those that
# are not installed (unknown and virtual names print nothing: missing too).
set -euo pipefail
script=${1:?usage: install-deps-test.sh path/to/install-deps}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"

cat >"$work/bin/dpkg-query" <<'EOF'
#!/usr/bin/env bash
# Answers like dpkg-query -W -f=FORMAT NAME...: FAKE_ABSENT names print
# nothing, FAKE_REMOVED ones a removed status; zlib1g-dev shows twice (two
# architectures); exit 1 when any name is not found.
echo "$*" >>"$FAKE_LOG/dpkg-query"
format=
names=()
for a in "$@"; do
    case $a in
        -W) ;;
        -f=*) format=${a#-f=} ;;
        *) names+=("$a") ;;
    esac
done
rc=0
for n in "${names[@]}"; do
    if [[ " $FAKE_ABSENT " == *" $n "* ]]; then
        echo "dpkg-query: no packages found matching $n" >&2
        rc=1
        continue
    fi
    status="install ok installed"
    [[ " $FAKE_REMOVED " == *" $n "* ]] && status="deinstall ok config-files"
    copies=1
    [ "$n" = zlib1g-dev ] && copies=2
    for ((i = 0; i < copies; i++)); do
        line=${format//'${Package}'/$n}
        line=${line//'${Status}'/$status}
        printf "${line//\\n/\\n}"
    done
done
exit $rc
EOF
cat >"$work/bin/apt-get" <<'EOF'
#!/usr/bin/env bash
echo "$*" >>"$FAKE_LOG/apt-get"
EOF
cat >"$work/bin/sudo" <<'EOF'
#!/usr/bin/env bash
exec "$@"
EOF
chmod +x "$work/bin/"*

fail=0
check() {  # what expected actual
    if [ "$2" != "$3" ]; then
        echo "FAIL: $1: expected [$2], got [$3]"
        fail=1
    fi
}

run() {  # absent removed
    rm -rf "$work/log"
    mkdir "$work/log"
    FAKE_LOG=$work/log FAKE_ABSENT=$1 FAKE_REMOVED=$2 PATH="$work/bin:$PATH" bash "$script" >"$work/log/out" 2>&1 || {
        echo "FAIL: install-deps ended with $?: $(cat "$work/log/out")"
        fail=1
    }
}
count() { [ -f "$1" ] && wc -l <"$1" | tr -d ' ' || echo 0; }

# Everything present: one question, nothing installed.
run "" ""
check "dpkg-query runs, all present" 1 "$(count "$work/log/dpkg-query")"
check "apt-get runs, all present" 0 "$(count "$work/log/apt-get")"

# Unknown names and removed ones, the last of the list among them.
run "cmake xdotool" "xvfb qt6-translations-l10n"
check "dpkg-query runs, some missing" 1 "$(count "$work/log/dpkg-query")"
check "installed" "install -y -qq --no-install-recommends cmake xvfb xdotool qt6-translations-l10n" \
    "$(grep '^install' "$work/log/apt-get" || true)"
check "reported" "install-deps: installing cmake xvfb xdotool qt6-translations-l10n" "$(cat "$work/log/out")"

[ $fail -eq 0 ] && echo "install-deps: all checks passed"
exit $fail
