# Sourced by the shell tests. Each check counts, and a test passes only when
# its checks ran: one that ends before checking anything fails, and so does
# one whose checks were skipped by mistake.
#
#   check DESCRIPTION COMMAND...   COMMAND must succeed; else the test fails
#                                  with DESCRIPTION (and what fail() shows)
#   not COMMAND...                 succeeds when COMMAND fails
#   passed                         the test's last line: "N checks passed",
#                                  or a failure when N is 0
#
# The test defines fail() before its first check (it may show more than the
# message); the one here only prints it.
checks=0
fail() { echo "FAIL: $*"; exit 1; }
check() {
  local what=$1
  shift
  if "$@"; then checks=$((checks + 1)); else fail "$what"; fi
}
not() { ! "$@"; }
passed() {
  [ "$checks" -gt 0 ] || fail "no check ran"
  echo "$checks checks passed"
}
