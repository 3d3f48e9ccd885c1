# The end-to-end scripts' report of their steps, sourced after they set
# STEPS (the file beside their screenshots that the steps also go to) and
# LOGS (an array: the files whose tail die shows, where they exist).
#   pass / fail WHAT      a step done / not done (fail sets FAILED=1)
#   check WHAT CMD...     pass or fail by the command's status
#   die WHAT              fail, show the logs, end the script
FAILED=0
pass() { echo "PASS: $*" | tee -a "$STEPS"; }
fail() { echo "FAIL: $*" | tee -a "$STEPS"; FAILED=1; }
check() { local what=$1; shift; if "$@"; then pass "$what"; else fail "$what"; fi; }
die() {
    fail "$*"
    local f
    for f in "${LOGS[@]}"; do [ -f "$f" ] && sed 's/^/  program: /' "$f" | tail -20; done
    exit 1
}
