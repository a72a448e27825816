# Sourced by the suites that run PowerShell 7: installs it as a .NET tool
# into the build folder once (it is for the tests only; the program starts
# the Windows `powershell` by bare name) and sets $pwsh.
# ensure_pwsh BUILD-DIR SUITE-NAME
ensure_pwsh() {
  local build=$1 suite=$2
  local dir="$build/pwsh"
  pwsh="$dir/pwsh"
  export DOTNET_CLI_TELEMETRY_OPTOUT=1 POWERSHELL_TELEMETRY_OPTOUT=1 POWERSHELL_UPDATECHECK=Off
  [ -x "$pwsh" ] && return 0
  if ! command -v dotnet >/dev/null; then
    echo "$suite: the .NET SDK (dotnet) is missing; it is needed to install PowerShell 7 for these tests"
    return 1
  fi
  echo "--- installing PowerShell 7.6.9 into $dir"
  mkdir -p "$build"
  # Two suites may reach this point one after the other, never at once (the
  # test command runs them in turn), so a plain install is enough.
  if ! dotnet tool install --tool-path "$dir" PowerShell --version 7.6.9 >"$build/pwsh-install-$suite.log" 2>&1 ||
    [ ! -x "$pwsh" ]; then
    cat "$build/pwsh-install-$suite.log"
    echo "$suite: PowerShell 7 could not be installed"
    return 1
  fi
}
