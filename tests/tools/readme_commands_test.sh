#!/usr/bin/env bash
# The README's set-up section holds exactly two commands, one line each: the
# first installs the tool's packages, builds the tool and runs it, the second
# installs the tests' packages too, builds the tests and runs them in
# parallel (ctest -j: they are independent of one another); and CI runs the
# second exactly as the README writes it (a line of its own, or followed
# only by || and what CI does on a failure).
#
#   readme_commands_test.sh REPOSITORY
set -uo pipefail

repo=$1
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

# The indented lines between "## Set-up" and the next heading.
commands=()
while IFS= read -r line; do
  commands+=("${line#    }")
done < <(awk '/^## /{inside = ($0 == "## Set-up")} inside && /^    [^ ]/' "$repo/README.md")

if ((${#commands[@]} != 2)); then
  fail "the set-up section holds ${#commands[@]} commands, expected 2: ${commands[*]}"
else
  [[ ${commands[0]} == "tools/install-deps && "* ]] ||
    fail "the first command does not start with 'tools/install-deps && ': ${commands[0]}"
  [[ ${commands[0]} == *" && ./build/orbclone" ]] ||
    fail "the first command does not end by running ./build/orbclone: ${commands[0]}"
  [[ ${commands[1]} == "tools/install-deps --tests && "* ]] ||
    fail "the second command does not start with 'tools/install-deps --tests && ': ${commands[1]}"
  [[ ${commands[1]} =~ "&& ctest "[^\&\|]*" "(-j|--parallel)" "?[0-9]+(" "[^\&\|]*)?$ ]] ||
    fail "the second command does not end in a ctest run with -j N: ${commands[1]}"
  grep -qxF -e "${commands[1]}" -e "${commands[1]} ||" "$repo/.ci/run" ||
    fail "CI does not run the README's test command as a line of its own: ${commands[1]}"
fi

# No other list of packages: CI leaves installing to the script.
if grep -nE '^[^#]*apt-get' "$repo/.ci/run"; then
  fail "CI calls apt-get itself"
fi

((failures == 0)) || exit 1
echo "the README's set-up commands and CI agree"
