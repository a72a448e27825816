# Usage: pwsh -NoProfile -File gate.ps1 FILE...   (exit 1 when any file fails)
# The rules and what they stand in for are described in PsGate.psm1.
param([Parameter(Mandatory, ValueFromRemainingArguments)][string[]]$Path)
Import-Module (Join-Path $PSScriptRoot 'PsGate.psm1') -Force
$failed = 0
foreach ($file in $Path) {
  # Latin-1 keeps every byte as one character, so a non-ASCII byte is seen as such.
  $text = [IO.File]::ReadAllText($file, [Text.Encoding]::Latin1)
  $problems = Test-ScriptText -Text $text
  $name = Split-Path -Leaf $file
  if ($problems.Count -eq 0) {
    "ok   $name ($($text.Length) bytes, command line $(Get-CommandLineLength $text) of $CommandLineLimit)"
  } else {
    $failed++
    "FAIL $name"
    foreach ($p in $problems) { "     $p" }
  }
}
"$($Path.Count - $failed) passed, $failed failed"
exit $(if ($failed) { 1 } else { 0 })
