# Compares every script output of a ps-run with its hand-written golden
# record, value and JSON type exactly, and refuses a run whose calls were
# not all answered reading calls. Prints one line per run and the summary.
# A golden may come with <script>.calls.json: the refused calls the run must
# record, in order ({kind, cmd}); the harness's own self-test uses it.
param([Parameter(Mandatory)][string[]]$PcsDir, [Parameter(Mandatory)][string[]]$OutDir)
$ErrorActionPreference = 'Stop'

# The text the program's runner would parse: UTF-8 with U+FFFD for bad
# bytes, trimmed, from the first '{' or '['.
function Get-RunnerJson([byte[]]$bytes) {
  $text = [System.Text.UTF8Encoding]::new($false, $false).GetString($bytes)
  $text = $text.Trim().TrimStart([char]0xFEFF).Trim()
  $i = $text.IndexOfAny([char[]]'{[')
  if ($i -lt 0) { return $null }
  $text.Substring($i)
}

function Get-Kind([System.Text.Json.JsonElement]$e) {
  switch ($e.ValueKind) {
    'Number' { if ($e.GetRawText() -match '[.eE]') { 'fraction' } else { 'integer' } }
    default { "$($e.ValueKind)".ToLower() }
  }
}

# Differences between two JSON values, as "path: golden ... / output ..." lines.
function Compare-Json([System.Text.Json.JsonElement]$want, [System.Text.Json.JsonElement]$got, [string]$at) {
  $kw = Get-Kind $want
  $kg = Get-Kind $got
  if ($kw -ne $kg) { return "${at}: golden $kw $($want.GetRawText()), output $kg $($got.GetRawText())" }
  switch ($want.ValueKind) {
    'Object' {
      $wn = [System.Collections.Generic.Dictionary[string, System.Text.Json.JsonElement]]::new()
      $gn = [System.Collections.Generic.Dictionary[string, System.Text.Json.JsonElement]]::new()
      foreach ($p in $want.EnumerateObject()) { if ($wn.ContainsKey($p.Name)) { "${at}: golden has '$($p.Name)' twice" }; $wn[$p.Name] = $p.Value }
      foreach ($p in $got.EnumerateObject()) { if ($gn.ContainsKey($p.Name)) { "${at}: output has '$($p.Name)' twice" }; $gn[$p.Name] = $p.Value }
      foreach ($n in $wn.Keys) {
        if (-not $gn.ContainsKey($n)) { "${at}.${n}: missing from the output (golden $($wn[$n].GetRawText()))" }
        else { Compare-Json $wn[$n] $gn[$n] "$at.$n" }
      }
      foreach ($n in $gn.Keys) { if (-not $wn.ContainsKey($n)) { "${at}.${n}: not in the golden (output $($gn[$n].GetRawText()))" } }
    }
    'Array' {
      $wa = @($want.EnumerateArray())
      $ga = @($got.EnumerateArray())
      if ($wa.Count -ne $ga.Count) { "${at}: golden has $($wa.Count) elements, output $($ga.Count)" }
      for ($i = 0; $i -lt [math]::Min($wa.Count, $ga.Count); $i++) { Compare-Json $wa[$i] $ga[$i] "$at[$i]" }
    }
    'String' { if ($want.GetString() -cne $got.GetString()) { "${at}: golden $($want.GetRawText()), output $($got.GetRawText())" } }
    'Number' { if ($want.GetRawText() -cne $got.GetRawText()) { "${at}: golden $($want.GetRawText()), output $($got.GetRawText())" } }
    default { }
  }
}

$passed = 0
$failed = 0
for ($root = 0; $root -lt $PcsDir.Count; $root++) {
foreach ($pc in @(Get-ChildItem -LiteralPath $PcsDir[$root] -Directory | Sort-Object Name)) {
  foreach ($golden in @(Get-ChildItem -LiteralPath (Join-Path $pc.FullName 'expected') -Filter '*.json' -ErrorAction SilentlyContinue | Where-Object { $_.Name -notlike '*.calls.json' } | Sort-Object Name)) {
    $script = $golden.BaseName
    $base = Join-Path (Join-Path $OutDir[$root] $pc.Name) $script
    $wantCalls = @()
    $callsFile = Join-Path $golden.DirectoryName "$script.calls.json"
    if (Test-Path -LiteralPath $callsFile) { $wantCalls = @(Get-Content -LiteralPath $callsFile -Raw -Encoding UTF8 | ConvertFrom-Json | ForEach-Object { "$($_.kind) $($_.cmd)" }) }
    $why = [System.Collections.Generic.List[string]]::new()
    if (-not (Test-Path -LiteralPath "$base.json")) { $why.Add('the script was not run') }
    else {
      $refused = @(Get-Content -LiteralPath "$base.calls.jsonl" -Encoding UTF8 -ErrorAction SilentlyContinue | ForEach-Object { $_ | ConvertFrom-Json } | Where-Object { $_.kind -ne 'read' })
      if ((@($refused | ForEach-Object { "$($_.kind) $($_.cmd)" }) -join "`n") -cne ($wantCalls -join "`n")) {
        foreach ($c in $refused) { $why.Add("$($c.kind) call: $($c.cmd) $($c.detail)") }
        if ($wantCalls) { $why.Add("expected refused calls: $($wantCalls -join '; ')") }
      }
      $text = Get-RunnerJson ([System.IO.File]::ReadAllBytes("$base.json"))
      $got = $null
      if ($null -eq $text) { $why.Add('the script printed no JSON') }
      else {
        try { $got = [System.Text.Json.JsonDocument]::Parse($text) }
        catch { $why.Add("the output is not one JSON document: $($_.Exception.InnerException.Message)") }
      }
      $want = [System.Text.Json.JsonDocument]::Parse([System.IO.File]::ReadAllText($golden.FullName), [System.Text.Json.JsonDocumentOptions]@{ CommentHandling = 'Skip' })
      if ($got) { foreach ($d in @(Compare-Json $want.RootElement $got.RootElement '$')) { if ($d) { $why.Add($d) } } }
    }
    if ($why.Count -eq 0) { $passed++; "ok    $($pc.Name) $script" }
    else {
      $failed++
      "FAIL  $($pc.Name) $script"
      foreach ($w in $why) { "      $w" }
    }
  }
}
}
"ps-run: $passed passed, $failed failed"
if ($failed -gt 0 -or $passed -eq 0) { exit 1 }
