# Self-test of the gate: the good sample passes, and each bad sample is
# refused for exactly the reasons it was written to show, one per line named.
Import-Module (Join-Path $PSScriptRoot 'PsGate.psm1') -Force
$samples = Join-Path $PSScriptRoot 'samples'
$json = 'ConvertTo-Json at line {0} may receive a value whose JSON differs'
$cases = [ordered]@{
  'good.ps1'             = @()
  'bad-syntax.ps1'       = @('syntax error at line 3', 'syntax error at line 2')
  'bad-no-newline.ps1'   = @('does not begin with a newline')
  'bad-non-ascii.ps1'    = @('non-ASCII character at line 2')
  'bad-writes.ps1'       = @('writing command Set-ItemProperty at line 3', 'Out-File at line 4', 'redirection to a file at line 5',
    '\.Delete\( call at line 7', 'command Tee-Object is not a known reading command at line 9',
    'command ni is not a known reading command at line 10', 'redirection to a file at line 11', '\.OpenWrite\( call at line 12')
  'bad-ps7-syntax.ps1'   = @('ternary \?: at line 3', 'the \?\? operator at line 4', 'the \?\?= operator at line 5', '\?\. member access at line 6',
    '\?\[\] indexing at line 7', '&& / \|\| pipeline chains at line 8', '&& / \|\| pipeline chains at line 9',
    'background operator at line 10', 'clean block at line 11', 'escape `u\{ as plain text at line 12', 'escape `e as plain text at line 13',
    'number literal 10u at line 14', 'number literal 0b101 at line 15', '-replace with a script block at line 16', 'variable \$IsWindows at line 17')
  'bad-ps7-commands.ps1' = @('ConvertTo-Json -AsArray at line 3', 'ConvertTo-Json -EscapeHandling at line 4', 'ForEach-Object -Parallel at line 5',
    'ForEach-Object -Parallel at line 6', 'ConvertFrom-Json -AsHashtable at line 7', 'Sort-Object -Top at line 8', 'cmdlet Get-Uptime at line 9',
    'type \[IO\.File\] is not on the list', 'type \[System\.Text\.Json\.JsonDocument\] is not on the list')
  'bad-encoding.ps1'     = @('Get-Content without -Encoding at line 2', 'Get-Content at line 3 names an encoding .*: Default',
    'Get-Content at line 4 names an encoding .*: Byte', 'Get-Content at line 5 names an encoding .*: utf8NoBOM',
    'Get-Content at line 6 names an encoding .*: \$enc')
  'bad-json.ps1'         = @(
    (($json -f 6) + '.*: Get-Date at line 6'), (($json -f 7) + '.*LastWriteTime'), (($json -f 8) + '.*MediaType'),
    (($json -f 9) + '.*Get-Content'), (($json -f 10) + '.*BusType'), (($json -f 11) + '.*\$f\.Mode'), (($json -f 12) + '.*StartTime'),
    (($json -f 15) + '.*CreationTime at line 14'), (($json -f 18) + '.*Attributes at line 17'), (($json -f 21) + '.*InstallDate|Win32_OperatingSystem'),
    (($json -f 24) + '.*HealthStatus at line 23'), (($json -f 25) + '.*Get-Date'), (($json -f 26) + '.*\[datetime\]'), (($json -f 27) + '.*Get-ChildItem'),
    (($json -f 29) + '.*Get-Date at line 28'))
  # The same object under another name: a copy of the variable, a function
  # parameter, a script variable set inside a function.
  'bad-json-aliases.ps1' = @((($json -f 5) + '.*Get-Date at line 4'), (($json -f 9) + '.*Get-Date at line 6'),
    (($json -f 13) + '.*Get-Date at line 10'))
}

$passed = 0
$failed = 0
function Check([string]$label, [scriptblock]$body) {
  try {
    & $body
    $script:passed++
  } catch {
    $script:failed++
    "FAIL ${label}: $($_.Exception.Message)"
  }
}

foreach ($name in $cases.Keys) {
  Check $name {
    $text = [IO.File]::ReadAllText((Join-Path $samples $name), [Text.Encoding]::Latin1)
    $result = Test-ScriptText -Text $text
    $problems = @($result)
    $want = @($cases[$name])
    $missing = @($want | Where-Object { $re = $_; -not ($problems | Where-Object { $_ -match $re }) })
    $extra = @($problems | Where-Object { $p = $_; -not ($want | Where-Object { $p -match $_ }) })
    if ($missing.Count -or $extra.Count) {
      throw "missing [$($missing -join '; ')] unexpected [$($extra -join '; ')]"
    }
  }
}

Check 'quoting follows CommandLineToArgvW' {
  $table = @(
    @('abc', 'abc'), @('', '""'), @('a b', '"a b"'), @('say "hi"', '"say \"hi\""'),
    @('C:\my dir\', '"C:\my dir\\"'), @('x\"y z', '"x\\\"y z"'))
  foreach ($row in $table) {
    $got = ConvertTo-QuotedArgument $row[0]
    if ($got -cne $row[1]) { throw "$($row[0]) quoted as $got, not $($row[1])" }
  }
}

Check 'command-line limit counts the quoting' {
  $prefix = '"powershell" -NoProfile -NonInteractive -ExecutionPolicy Bypass -Command '
  # Each double quote costs two code units once quoted.
  $room = $CommandLineLimit - 1 - $prefix.Length - 2
  $fits = "`n" + ('"' * [math]::Floor(($room - 1) / 2))
  if ((Get-CommandLineLength $fits) -gt $CommandLineLimit) { throw 'the longest script that fits was counted too long' }
  $result = Test-ScriptText -Text ($fits + '""')
  $problems = @($result)
  if (-not ($problems -match 'exceeds 32767')) { throw "not refused: $($problems -join '; ')" }
}

"$passed passed, $failed failed"
exit $(if ($failed) { 1 } else { 0 })
