#!/usr/bin/env bash
# Every command of a temporary root's /usr/bin answers as a command of Debian does: --help prints its
# usage, what it is, its options, the environment it reads and the files it uses, with exit status 0;
# --version prints its version, 0; an unknown option prints the fault and the usage on standard
# error, 2; and a window program without a display says so in one line, 1. Each has a manual page
# that man reads without a warning, with its exit statuses and examples, in section 8 for the
# commands only an administrator runs and in section 1 for the others.
set -euo pipefail
root=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# What the command did: its status, standard output and standard error. Run with no display and an
# empty site folder, so that nothing it might start reaches a site of this machine.
run() {
    set +e
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM KENO_HOME="$work/site" \
        "$root/usr/bin/$command" "$@" >"$work/out" 2>"$work/err" </dev/null
    status=$?
    set -e
}

windows=" drawhall BALL_BOARD Pulsewatch Tapedeck "
administrators=" kenohost kenosetup "
for command in drawhall kenohost kenosetup Pulsewatch BALL_BOARD Tapedeck Vaultkeeper; do
    [[ -x $root/usr/bin/$command ]] || { fail "there is no command $command"; continue; }

    run --help
    [[ $status == 0 && ! -s $work/err ]] || fail "$command --help ended with $status: $(cat "$work/err")"
    [[ $(head -1 "$work/out") == "Usage: $command"* ]] || fail "$command --help does not begin with its usage"
    for section in Options: Environment: Files: "Exit status:" Examples: "  --help " "  --version "; do
        grep -q -- "^$section" "$work/out" || fail "$command --help has no \"$section\""
    done
    awk 'length($0) > 79 { exit 1 }' "$work/out" || fail "$command --help has lines past 79 columns"

    run --version
    [[ $status == 0 && ! -s $work/err && $(cat "$work/out") == "$command (keno) $version" ]] ||
        fail "$command --version ended with $status and said: $(cat "$work/out" "$work/err")"

    run --no-such-option
    [[ $status == 2 && ! -s $work/out ]] || fail "$command --no-such-option ended with $status"
    [[ $(sed -n 1p "$work/err") == "$command: unknown option '--no-such-option'" &&
        $(sed -n 2p "$work/err") == "Usage: $command"* ]] ||
        fail "$command --no-such-option said: $(cat "$work/err")"

    if [[ $windows == *" $command "* ]]; then
        run
        [[ $status == 1 && ! -s $work/out &&
            $(cat "$work/err") == "$command: no display to show its windows on (DISPLAY is not set)" ]] ||
            fail "$command without a display ended with $status and said: $(cat "$work/err")"
    fi

    section=1
    [[ $administrators == *" $command "* ]] && section=8
    page=$root/usr/share/man/man$section/$command.$section.gz
    if [[ -f $page ]]; then
        warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
        [[ -z $warnings ]] || fail "man warns of $command.$section: $warnings"
        zcat "$page" | grep -q "^$command \\\\- " || fail "$command.$section has no NAME line for the command"
        zcat "$page" | grep -q "^\.TH ${command^^} $section " || fail "$command.$section is not a page of section $section"
        for title in '"EXIT STATUS"' EXAMPLES; do
            zcat "$page" | grep -qx "\.SH $title" || fail "$command.$section has no $title"
        done
    else
        fail "$command has no manual page in section $section"
    fi
done
exit $((failures > 0))
