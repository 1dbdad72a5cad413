# What the command-line tests share; sourced by each after it sets `quillmark`.
fail() { echo "FAIL: $*" >&2; exit 1; }

# Runs the program; "expect STATUS TEXT -- ARGS" checks the exit status and that standard error
# holds TEXT. Standard input is $stdin (nothing when unset), and a run that takes longer than
# $expect_timeout seconds (20 when unset) fails: a window opened by mistake would wait for ever.
expect() {
  local status=$1 text=$2
  shift 3
  timeout "${expect_timeout:-20}" "$quillmark" "$@" > out 2> err < "${stdin:-/dev/null}"
  local got=$?
  [ "$got" -eq "$status" ] || fail "quillmark $* exited with $got, not $status: $(cat err)"
  [ -z "$text" ] || grep -qF -- "$text" err || fail "quillmark $* said: $(cat err)"
}
