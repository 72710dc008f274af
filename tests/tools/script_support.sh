# What the command-line host's test scripts share, sourced by each: a scratch folder of the run
# ($work, removed at the end), fail to count a failure with its reason, and finish to end the run.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# finish TEXT: exit 1 with the number of failures, or print TEXT when there was none.
finish() {
    if [ $failures -ne 0 ]; then
        echo "$failures failures"
        exit 1
    fi
    echo "$1"
}
