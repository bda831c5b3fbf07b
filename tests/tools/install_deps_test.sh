#!/usr/bin/env bash
# Tests of tools/install-deps against stand-ins for id, dpkg-query, apt-get
# and sudo: the script runs with a PATH that holds only the stand-ins a case
# chooses, so nothing is installed and no network is used.
#
#   install_deps_test.sh PATH/TO/install-deps
set -uo pipefail

script=$1
bash_exe=$BASH
setsid_exe=$(command -v setsid)
script_exe=$(command -v script || true)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/install-deps-test-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0

# The stand-ins.  dpkg-query reports every package installed except those in
# FAKE_MISSING; apt-get records each call, the DEBIAN_FRONTEND it sees and
# anything it can read from standard input, and ends with FAKE_APT_STATUS;
# id -u prints FAKE_UID; sudo records its call, clears DEBIAN_FRONTEND as
# the real one resets the environment, refuses -n when FAKE_SUDO_PASSWORD is
# set, and otherwise runs the command with the settings given before it.
fakes=$scratch/fakes
mkdir -p "$fakes"
cat >"$fakes/dpkg-query" <<EOF
#!$bash_exe
pkg=\${!#}
if [[ " \$FAKE_MISSING " == *" \$pkg "* ]]; then
  echo "dpkg-query: no packages found matching \$pkg" >&2
  exit 1
fi
echo installed
EOF
cat >"$fakes/apt-get" <<EOF
#!$bash_exe
echo "DEBIAN_FRONTEND=\${DEBIAN_FRONTEND-} apt-get \$*" >>"\$FAKE_LOG"
if read -r -t 1 line; then echo "apt-get read: \$line" >>"\$FAKE_LOG"; fi
exit "\${FAKE_APT_STATUS:-0}"
EOF
cat >"$fakes/id" <<EOF
#!$bash_exe
echo "\$FAKE_UID"
EOF
cat >"$fakes/sudo" <<EOF
#!$bash_exe
echo "sudo \$*" >>"\$FAKE_LOG"
unset DEBIAN_FRONTEND
if [[ \$1 == -n ]]; then
  if [[ -n \${FAKE_SUDO_PASSWORD-} ]]; then
    echo "sudo: a password is required" >&2
    exit 1
  fi
  shift
fi
while [[ \$1 == *=* ]]; do export "\$1"; shift; done
"\$@"
EOF
chmod +x "$fakes"/*

# run CASE TOOLS [VAR=VALUE...] -- [OPTIONS...]: runs the script without a
# terminal, its PATH holding the comma-separated stand-ins TOOLS and its
# standard input the line "answers"; sets status, out, err and log (the
# stand-ins' record), and rest (what the script left unread on its input).
run() {
  local case=$1 tools=$2
  shift 2
  local settings=()
  while [[ $1 != -- ]]; do settings+=("$1"); shift; done
  shift
  dir=$scratch/$case
  mkdir -p "$dir/bin"
  local tool
  for tool in ${tools//,/ }; do ln -s "$fakes/$tool" "$dir/bin/$tool"; done
  : >"$dir/log"
  printf 'answers\n' |
    env -i PATH="$dir/bin" DIR="$dir" FAKE_LOG="$dir/log" FAKE_UID=0 "${settings[@]}" \
      "$setsid_exe" -w "$bash_exe" -c \
      '"$0" "$1" "${@:2}"; status=$?; IFS= read -r line; printf %s "$line" >"$DIR/rest"; exit $status' \
      "$bash_exe" "$script" "$@" >"$dir/out" 2>"$dir/err"
  status=$?
  out=$(<"$dir/out") err=$(<"$dir/err") log=$(<"$dir/log") rest=$(<"$dir/rest")
}

fail() {
  echo "FAIL [$case_name] $*"
  echo "  status $status"; echo "  stdout: $out"; echo "  stderr: $err"; echo "  calls: $log"
  failures=$((failures + 1))
}
expect_status() { [[ $status == "$1" ]] || fail "exit status $status, expected $1"; }
expect_eq() { [[ $2 == "$3" ]] || fail "$1 is '$2', expected '$3'"; }
expect_has() { [[ $2 == *"$3"* ]] || fail "$1 lacks '$3'"; }

case_name="nothing missing: no call of apt-get, no output"
run none dpkg-query,apt-get,id -- --tests --windows
expect_status 0
expect_eq stdout "$out" ""
expect_eq stderr "$err" ""
expect_eq calls "$log" ""

case_name="one package of the tool's set missing: update, then install only that one"
run one dpkg-query,apt-get,id FAKE_MISSING=make --
expect_status 0
expect_eq calls "$log" "DEBIAN_FRONTEND=noninteractive apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends make"
expect_eq stdout "$out" "install-deps: installing make"
expect_eq stderr "$err" ""
expect_eq "input left for the commands that follow" "$rest" "answers"

case_name="a test package missing: only --tests installs it, and never the Slurm daemons"
run tests-plain dpkg-query,apt-get,id FAKE_MISSING="clang python3-numpy" --
expect_status 0
expect_eq calls "$log" ""
run tests dpkg-query,apt-get,id FAKE_MISSING="clang python3-numpy munge slurmd wine" -- --tests
expect_status 0
expect_eq "install call" "${log##*$'\n'}" \
  "DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends clang python3-numpy"
run slurm dpkg-query,apt-get,id FAKE_MISSING="clang munge slurmd" -- --slurm
expect_status 0
expect_eq "install call" "${log##*$'\n'}" \
  "DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends munge slurmd"
run windows dpkg-query,apt-get,id FAKE_MISSING="clang wine" -- --windows
expect_status 0
expect_eq "install call" "${log##*$'\n'}" \
  "DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends wine"

case_name="dry run: the commands, nothing run"
run dry dpkg-query,apt-get,id FAKE_MISSING="g++" -- --dry-run
expect_status 0
expect_eq stdout "$out" "apt-get update -qq
apt-get install -y -q --no-install-recommends g++"
expect_eq calls "$log" ""

case_name="apt-get absent: the missing packages named, exit 1"
run no-apt dpkg-query,id FAKE_MISSING="cmake make" --
expect_status 1
expect_eq stdout "$out" ""
expect_has stderr "$err" "no apt-get"
expect_has stderr "$err" "  cmake make"

case_name="no dpkg-query either: every package of the set named, exit 1"
run no-dpkg id -- --tests
expect_status 1
expect_has stderr "$err" "no dpkg-query"
expect_has stderr "$err" "  cmake g++ make librandom123-dev libeigen3-dev libssl-dev nlohmann-json3-dev libgtest-dev"

case_name="not root and no sudo: the packages named, exit 1, nothing run"
run no-sudo dpkg-query,apt-get,id FAKE_UID=1000 FAKE_MISSING=cmake --
expect_status 1
expect_has stderr "$err" "not root and there is no sudo"
expect_has stderr "$err" "apt-get install cmake"
expect_eq calls "$log" ""

case_name="not root, sudo without a password, no terminal: sudo -n, the setting passed through"
run sudo dpkg-query,apt-get,id,sudo FAKE_UID=1000 FAKE_MISSING=cmake --
expect_status 0
expect_eq calls "$log" "sudo -n DEBIAN_FRONTEND=noninteractive true
sudo -n DEBIAN_FRONTEND=noninteractive apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get update -qq
sudo -n DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends cmake
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends cmake"

case_name="not root, sudo wants a password, no terminal: no wait, exit 1, nothing installed"
run sudo-password dpkg-query,apt-get,id,sudo FAKE_UID=1000 FAKE_MISSING=cmake FAKE_SUDO_PASSWORD=1 --
expect_status 1
expect_has stderr "$err" "sudo: a password is required"
expect_has stderr "$err" "no terminal to type one"
expect_has stderr "$err" "apt-get install cmake"
expect_eq calls "$log" "sudo -n DEBIAN_FRONTEND=noninteractive true"

case_name="apt-get fails: the packages named, exit 1"
run apt-fails dpkg-query,apt-get,id FAKE_MISSING=make FAKE_APT_STATUS=100 --
expect_status 1
expect_has stderr "$err" "'apt-get update' failed"
expect_has stderr "$err" "  make"

case_name="unknown option: usage, exit 2"
run bad-option dpkg-query,apt-get,id -- --test
expect_status 2
expect_has stderr "$err" "unknown option '--test'"
expect_eq calls "$log" ""

# On a terminal sudo may ask for the password, so it runs without -n.
case_name="not root, sudo, on a terminal: sudo may ask"
if [[ -z $script_exe ]]; then
  echo "SKIP [$case_name]: no 'script' command to give the run a terminal"
elif ! "$script_exe" -qec true /dev/null >/dev/null 2>&1 </dev/null; then
  echo "SKIP [$case_name]: this machine gives no pseudo-terminal"
else
  dir=$scratch/tty
  mkdir -p "$dir/bin"
  for tool in dpkg-query apt-get id sudo; do ln -s "$fakes/$tool" "$dir/bin/$tool"; done
  : >"$dir/log"
  env -i PATH="$dir/bin" FAKE_LOG="$dir/log" FAKE_UID=1000 FAKE_MISSING=make \
    "$setsid_exe" -w "$script_exe" -qec "'$bash_exe' '$script'" /dev/null </dev/null >"$dir/out" 2>&1
  status=$? out=$(<"$dir/out") err="" log=$(<"$dir/log")
  expect_status 0
  expect_has calls "$log" "sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends make"
fi

if ((failures)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
