# Shared by the end-to-end scripts (sourced): a scratch folder, the processes
# to end on exit, failing with the program's output, and waiting.
work=$(mktemp -d /tmp/hm-e2e-XXXXXX)
pids=""
cleanup() {
    for pid in $pids; do kill -9 "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    cat "$work"/out* >&2 2>/dev/null || true
    exit 1
}
wait_until() {  # wait_until <tries> <command...>
    n=$1; shift
    while ! "$@" >/dev/null 2>&1; do
        n=$((n - 1)); [ "$n" -le 0 ] && return 1
        sleep 0.1
    done
}
