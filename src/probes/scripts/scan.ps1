
# Tweak-state scan: 39 pass/fail checks in eight categories plus four counters,
# printed as one line of compact JSON. Reads only.
$ErrorActionPreference = 'SilentlyContinue'
[Console]::OutputEncoding = [Text.Encoding]::UTF8

$checks = [System.Collections.Generic.List[object]]::new()

function RegV($path, $name) {
  $item = Get-ItemProperty -LiteralPath $path -Name $name
  if ($null -ne $item) { $item.$name }
}
function SvcOn($name) {
  $s = Get-Service -Name $name
  [bool]($s -and ("$($s.Status)" -eq 'Running'))
}
function K($cat, $cond) {
  $script:checks.Add([ordered]@{ cat = $cat; ok = [bool]$cond })
}
# A check on a value read as a whole number (at most $max, or one of $set): a
# DWORD, a QWORD, or a text of decimal digits ([long] alone takes an empty
# text as 0 and "0x26" as 38). A missing value fails; any other value that is
# not a number leaves the check out.
function KInt($cat, $v, $max, $set) {
  if ($null -eq $v) { K $cat $false; return }
  $n = $null
  if (($v -is [string]) -and ($v -match '^\s*[+-]?[0-9]+\s*$')) { $n = [long]$v }
  elseif (($v -is [int]) -or ($v -is [long])) { $n = [long]$v }
  if ($null -eq $n) { return }
  if ($set) { K $cat ($set -contains $n) } else { K $cat ($n -le $max) }
}

$mm = 'HKLM:\SOFTWARE\Microsoft\Windows NT\CurrentVersion\Multimedia\SystemProfile'
$games = "$mm\Tasks\Games"
$dvr = 'HKCU:\System\GameConfigStore'

# energia
$scheme = @(powercfg /getactivescheme 2>$null) -join ' '
K 'energia' ($scheme -match '8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c|e9a42b02-d5df-448d-aa00-03f14749eb61|Ultimate|High performance|Alto desempenho|Kovatune|Bitsum')
K 'energia' ((RegV 'HKLM:\SYSTEM\CurrentControlSet\Control\Power\PowerThrottling' 'PowerThrottlingOff') -eq 1)
K 'energia' ((RegV 'HKLM:\SYSTEM\CurrentControlSet\Control\Power' 'HibernateEnabled') -ne 1)

# jogos
K 'jogos' ((RegV $dvr 'GameDVR_Enabled') -eq 0)
K 'jogos' ((RegV $dvr 'GameDVR_FSEBehaviorMode') -eq 2)
K 'jogos' ((RegV 'HKCU:\Software\Microsoft\Windows\CurrentVersion\GameDVR' 'AppCaptureEnabled') -eq 0)
K 'jogos' ((RegV 'HKLM:\SYSTEM\CurrentControlSet\Control\GraphicsDrivers' 'HwSchMode') -eq 2)
K 'jogos' ((RegV $games 'Priority') -ge 6)
K 'jogos' ((RegV $games 'Scheduling Category') -eq 'High')
K 'jogos' ("$(RegV 'HKCU:\Control Panel\Mouse' 'MouseSpeed')" -eq '0')

# sistema
K 'sistema' ((RegV 'HKCU:\Software\Microsoft\Windows\CurrentVersion\Explorer\VisualEffects' 'VisualFXSetting') -eq 2)
K 'sistema' ((RegV 'HKCU:\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize' 'EnableTransparency') -eq 0)
KInt 'sistema' (RegV 'HKCU:\Control Panel\Desktop' 'MenuShowDelay') 100
K 'sistema' ((RegV 'HKCU:\Software\Microsoft\Windows\CurrentVersion\BackgroundAccessApplications' 'GlobalUserDisabled') -eq 1)
KInt 'sistema' (RegV 'HKLM:\SYSTEM\CurrentControlSet\Control\PriorityControl' 'Win32PrioritySeparation') -set @(38, 40, 42)
$procs = @(Get-Process).Count
K 'sistema' ($procs -le 140)

# privacidade
K 'privacidade' (-not (SvcOn 'DiagTrack'))
K 'privacidade' (-not (SvcOn 'dmwappushservice'))
K 'privacidade' ((RegV 'HKLM:\SOFTWARE\Policies\Microsoft\Windows\DataCollection' 'AllowTelemetry') -eq 0)
K 'privacidade' ((RegV 'HKCU:\Software\Microsoft\Windows\CurrentVersion\AdvertisingInfo' 'Enabled') -eq 0)
K 'privacidade' ((RegV 'HKLM:\SOFTWARE\Policies\Microsoft\Windows\System' 'PublishUserActivities') -eq 0)
K 'privacidade' ((RegV 'HKCU:\Software\Microsoft\Windows\CurrentVersion\ContentDeliveryManager' 'SilentInstalledAppsEnabled') -eq 0)

# rede; the DWORD 0xFFFFFFFF may come back signed or unsigned
$v = RegV $mm 'NetworkThrottlingIndex'
K 'rede' (($v -eq -1) -or ($v -eq 4294967295))
KInt 'rede' (RegV $mm 'SystemResponsiveness') 10
$ack = $false
$nodelay = $false
foreach ($i in @(Get-ChildItem -LiteralPath 'HKLM:\SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\Interfaces')) {
  $p = Get-ItemProperty -LiteralPath $i.PSPath
  if ($p.TcpAckFrequency -eq 1) { $ack = $true }
  if ($p.TCPNoDelay -eq 1) { $nodelay = $true }
}
K 'rede' $ack
K 'rede' $nodelay

# memoria
$used = 0
$os = Get-CimInstance -ClassName Win32_OperatingSystem | Select-Object -First 1
if ($os -and ($os.TotalVisibleMemorySize -gt 0)) {
  $used = 100 * (1 - ([double]$os.FreePhysicalMemory / [double]$os.TotalVisibleMemorySize))
}
K 'memoria' ($used -lt 60)
K 'memoria' (-not (SvcOn 'SysMain'))
$mods = @(Get-CimInstance -ClassName Win32_PhysicalMemory | Where-Object { $_.Capacity -gt 0 })
K 'memoria' ($mods.Count -ge 2)
$slow = $false
foreach ($m in $mods) {
  $c = $m.ConfiguredClockSpeed
  $s = $m.Speed
  if ($c -and $s -and ($c -lt $s)) { $slow = $true }
}
K 'memoria' (-not $slow)
$mma = Get-MMAgent
if ($mma -and ("$($mma.MemoryCompression)" -ne '')) { K 'memoria' (-not $mma.MemoryCompression) }

# disco; temporary folders without repeats, hidden and system files included
$dirs = @($env:TEMP)
if ($env:SystemRoot) { $dirs += "$env:SystemRoot\Temp" }
if ($env:LOCALAPPDATA) { $dirs += "$env:LOCALAPPDATA\Microsoft\Windows\INetCache"; $dirs += "$env:LOCALAPPDATA\CrashDumps" }
if ($env:SystemRoot) { $dirs += "$env:SystemRoot\SoftwareDistribution\Download" }
$seen = @()
$files = 0
$bytes = 0
foreach ($d in $dirs) {
  if (-not $d -or ($seen -contains $d)) { continue }
  $seen += $d
  if (Test-Path -LiteralPath $d) {
    $t = Get-ChildItem -LiteralPath $d -Recurse -Force -File | Measure-Object -Property Length -Sum
    $files += [long]$t.Count
    $bytes += [double]$t.Sum
  }
}
$tempMB = [long][math]::Round($bytes / 1048576)
K 'disco' ($files -lt 200)
$sd = $env:SystemDrive
$ld = Get-CimInstance -ClassName Win32_LogicalDisk | Where-Object { $_.DeviceID -eq $sd } | Select-Object -First 1
if ($ld -and ($ld.Size -gt 0)) { K 'disco' (([double]$ld.FreeSpace / [double]$ld.Size) -ge 0.2) }
K 'disco' (-not (SvcOn 'WSearch'))
$hdd = $false
$letter = "$sd".Substring(0, 1)
$part = Get-Partition -DriveLetter $letter | Select-Object -First 1
if ($part) {
  $disk = Get-PhysicalDisk | Where-Object { "$($_.DeviceId)" -eq "$($part.DiskNumber)" } | Select-Object -First 1
  if ($disk -and ("$($disk.MediaType)" -eq 'HDD')) { $hdd = $true }
}
K 'disco' (-not $hdd)

# boot
$startup = @(Get-CimInstance -ClassName Win32_StartupCommand).Count
K 'boot' ($startup -le 3)
K 'boot' ($startup -le 6)
K 'boot' ((RegV 'HKLM:\SYSTEM\CurrentControlSet\Control\Session Manager\Power' 'HiberbootEnabled') -ne 1)
K 'boot' ((RegV 'HKCU:\Software\Microsoft\Windows\CurrentVersion\Explorer\Serialize' 'StartupDelayInMSec') -eq 0)

$report = [ordered]@{
  checks = @($checks.ToArray())
  tempArquivos = [long]$files
  tempMB = $tempMB
  startup = [long]$startup
  procs = [long]$procs
}
ConvertTo-Json -InputObject $report -Compress -Depth 5
