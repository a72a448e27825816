
function Z($v) { ($v / (1GB)) }
function T($v) {
  if ($null -ne $v) {
    $s = "$v".Trim()
    if ($s) { $s }
  }
}
function Label($name, $where) { [ordered]@{ nome = $name; plataforma = $where } }
function DT($d) { if ($d) { try { ([datetime]$d).ToString('dd/MM/yyyy', [Globalization.CultureInfo]::InvariantCulture) } catch { } } }
$d = Get-CimInstance -ClassName Win32_LogicalDisk 2>$null | Where-Object { $_.Size -gt 0 }
& powercfg /getactivescheme 2>&1
& nvidia-smi "--query-gpu=clocks.gr" "--format=csv,noheader"
$os = Get-CimInstance -ClassName Win32_OperatingSystem | Select-Object -First 1
$text = Get-Content -LiteralPath 'C:\a.vdf' -Raw -Encoding UTF8
$o = [ordered]@{ host = $env:COMPUTERNAME; n = $null }
$o.sizes = @($d | ForEach-Object { [double](Z $_.Size) })
$o.installed = DT $os.InstallDate
$o.boot = [string]$os.LastBootUpTime
$o.media = "$($d.MediaType)"
$o.letter = T $d.DeviceID
$o.count = @($d).Count
$o.ok = [bool]($os.BuildNumber -ge 22000)
$o.kind = $(if ($o.count -gt 1) { 'many' } else { 'one' })
$o.joined = @($d | ForEach-Object { $_.DeviceID }) -join ' '
$games = [Collections.ArrayList]::new()
foreach ($m in [regex]::Matches($text, '"name"\s*"([^"]+)"')) {
  $n = $m.Groups[1].Value
  $n = ([string]$n).Trim()
  [void]$games.Add((Label $n 'Steam'))
}
$o.games = @($games)
$o | ConvertTo-Json -Depth 4 -Compress
