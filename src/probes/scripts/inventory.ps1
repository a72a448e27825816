
# Hardware inventory: prints one line of compact JSON. Reads only.
# Sizes are written as ($x / (1GB)): the syntax gate's grammar misreads a bare
# size suffix after an operator, and the parentheses change nothing here.
$ErrorActionPreference = 'SilentlyContinue'
[Console]::OutputEncoding = [Text.Encoding]::UTF8

function N1($v) { ('{0:0.0}' -f [double]$v) -replace ',', '.' }
function GHz($mhz) { if ($mhz -gt 0) { (N1 ($mhz / 1000)) + ' GHz' } }
function MHz($t) { if ("$t" -match '^[0-9]+(\.[0-9]+)?$') { GHz ([double]$t) } }
function T($v) {
  if ($null -ne $v) {
    $s = "$v".Trim()
    if ($s) { $s }
  }
}
function CIM($c) { try { Get-CimInstance -ClassName $c -ErrorAction Stop } catch { } }
function SZ($b) {
  if ($b -ge (1TB)) { (N1 ($b / (1TB))) + ' TB' }
  elseif ($b -gt 0) { '' + [math]::Round($b / (1GB)) + ' GB' }
}
# "/" and ":" in a .NET date pattern are the culture's separators (de-DE would
# print 16.12.2026); the invariant culture keeps the pattern literal.
function DT($d, $p) { if ($d) { try { ([datetime]$d).ToString($p, [Globalization.CultureInfo]::InvariantCulture) } catch { } } }

$o = [ordered]@{}
$o.host = $env:COMPUTERNAME

# Desktop or notebook
$cs = CIM 'Win32_ComputerSystem' | Select-Object -First 1
try {
  $ct = @(CIM 'Win32_SystemEnclosure' | ForEach-Object { $_.ChassisTypes } | Where-Object { @(8, 9, 10, 11, 12, 14, 18, 21, 30, 31, 32) -contains $_ })
  $nb = ($cs.PCSystemType -eq 2) -or ($ct.Count -gt 0) -or (@(CIM 'Win32_Battery').Count -gt 0)
  $o.tipo = $(if ($nb) { 'Notebook' } else { 'Desktop' })
} catch { $o.tipo = $null }

# Motherboard
$bb = CIM 'Win32_BaseBoard' | Select-Object -First 1
if ($bb) {
  $m = T $bb.Manufacturer
  if ($m) {
    $m = $m -replace 'Micro-Star International Co\., Ltd\.?', 'MSI' -replace 'ASUSTeK COMPUTER INC\.?', 'ASUS' -replace 'Gigabyte Technology Co\., Ltd\.?', 'Gigabyte' -replace 'ASRock.*', 'ASRock'
  }
  $o.placaMae = T ((@($m, (T $bb.Product)) | Where-Object { $_ }) -join ' ')
}

# Processor
$p = CIM 'Win32_Processor' | Select-Object -First 1
if ($p) {
  $o.cpu = T ("$($p.Name)" -replace '\s+', ' ')
  $o.cpuBase = GHz $p.MaxClockSpeed
  $o.cpuNucleosN = [int]$p.NumberOfCores
  $o.cpuThreadsN = [int]$p.NumberOfLogicalProcessors
  try {
    $pf = Get-CimInstance -ClassName 'Win32_PerfFormattedData_Counters_ProcessorInformation' -Filter "Name='_Total'" -ErrorAction Stop | Select-Object -First 1
    $c = [double]$pf.ProcessorFrequency * [double]$pf.PercentProcessorPerformance / 100
    if ($c -gt 0) { $o.cpuAtual = GHz $c }
  } catch { }
  if (-not $o.cpuAtual) { $o.cpuAtual = GHz $p.CurrentClockSpeed }
}

# Graphics card
try {
  $vc = @(CIM 'Win32_VideoController' | Where-Object { $_.Name -and ($_.Name -notmatch 'Microsoft Basic|Remote|Meta|Parsec|Virtual|Mirage|DisplayLink') })
  $g = $vc | Where-Object { $_.Name -match 'NVIDIA|GeForce|RTX|GTX|Radeon RX|RX \d|Arc' } | Select-Object -First 1
  if (-not $g) { $g = $vc | Select-Object -First 1 }
  if ($g) {
    $o.gpu = T $g.Name
    $o.gpuDriver = T $g.DriverVersion
    $o.gpuDriverData = DT $g.DriverDate 'dd/MM/yyyy'
    $vr = 0
    $ks = @(Get-ChildItem 'HKLM:\SYSTEM\CurrentControlSet\Control\Class\{4d36e968-e325-11ce-bfc1-08002be10318}' | Where-Object { $_.PSChildName -match '^\d{4}$' } | ForEach-Object { Get-ItemProperty -LiteralPath $_.PSPath })
    foreach ($k in $ks) {
      if ("$($k.DriverDesc)".Trim() -eq "$($g.Name)".Trim()) {
        $q = $k.'HardwareInformation.qwMemorySize'
        if ($q -gt 0) { $vr = [math]::Round($q / (1GB)) }
        if ($k.RadeonSoftwareVersion) { $o.gpuSoftware = 'Adrenalin ' + (T $k.RadeonSoftwareVersion) }
      }
    }
    if (-not $vr) {
      $q = ($ks | ForEach-Object { [double]$_.'HardwareInformation.qwMemorySize' } | Measure-Object -Maximum).Maximum
      if ($q -gt 0) { $vr = [math]::Round($q / (1GB)) }
    }
    if ((-not $vr) -and ($g.AdapterRAM -gt 0)) { $vr = [math]::Round($g.AdapterRAM / (1GB)) }
    if ($vr) { $o.gpuVram = "$vr GB" }
    if ($g.Name -match 'NVIDIA|GeForce|RTX|GTX') {
      try {
        $l = @(& nvidia-smi '--query-gpu=clocks.gr,clocks.max.graphics,driver_version' '--format=csv,noheader,nounits' 2>$null)[0]
        # A field the tool cannot read comes as "[N/A]"; the fields it read
        # still count.
        if ($l -match '\d') {
          $s = @("$l" -split ',' | ForEach-Object { $_.Trim() })
          $o.gpuClock = MHz $s[0]
          $o.gpuClockMax = MHz $s[1]
          if ($s[2] -match '[0-9]') { $o.gpuSoftware = 'NVIDIA ' + $s[2] }
        }
      } catch { }
    }
  }
} catch { }

# BIOS
$b = CIM 'Win32_BIOS' | Select-Object -First 1
if ($b) {
  $o.biosVersao = T $b.SMBIOSBIOSVersion
  $o.biosData = DT $b.ReleaseDate 'dd/MM/yyyy'
  $o.biosFab = T $b.Manufacturer
}

# Memory
try {
  if ($cs.TotalPhysicalMemory -gt 0) { $o.ramTotal = '' + [math]::Round($cs.TotalPhysicalMemory / (1GB)) + ' GB' }
  $mm = @(CIM 'Win32_PhysicalMemory' | Where-Object { $_.Capacity -gt 0 })
  if ($mm.Count -gt 0) {
    $e = [int]($mm | ForEach-Object { [int]$_.ConfiguredClockSpeed } | Measure-Object -Maximum).Maximum
    $r = [int]($mm | ForEach-Object { [int]$_.Speed } | Measure-Object -Maximum).Maximum
    if ($e -gt 0) { $o.ramMhz = "$e MHz" } elseif ($r -gt 0) { $o.ramMhz = "$r MHz" }
    if ($r -gt 0) { $o.ramNominal = "$r MHz" }
    $o.ramTipo = switch ([int]$mm[0].SMBIOSMemoryType) {
      34 { 'DDR5' }
      26 { 'DDR4' }
      24 { 'DDR3' }
      default { $null }
    }
    $gr = [ordered]@{}
    foreach ($x in $mm) {
      $k = '' + [math]::Round($x.Capacity / (1GB))
      $gr[$k] = 1 + $gr[$k]
    }
    $o.ramModulos = @($gr.Keys | ForEach-Object { '' + $gr[$_] + 'x ' + $_ + ' GB' }) -join ' + '
    $o.ramSlots = $mm.Count
    $ch = @($mm | ForEach-Object {
        $dl = "$($_.DeviceLocator)"
        if ("$($_.BankLabel) $dl" -match 'CHANNEL\s*([A-Z])') { $Matches[1].ToUpper() }
        elseif ($dl -match '^DIMM_?([A-Z])\d') { $Matches[1].ToUpper() }
        elseif ($dl -match '^Controller(\d)') { 'C' + $Matches[1] }
      } | Where-Object { $_ } | Select-Object -Unique)
    $n = $mm.Count
    $o.ramCanais = $(if (($n -le 1) -or (($ch.Count -eq 1) -and ($n -ge 2))) { 'Single Channel' } elseif (($n -ge 4) -and ($ch.Count -ge 4)) { 'Quad Channel' } else { 'Dual Channel' })
  }
} catch { }

# Physical disks
$dk = @()
try {
  foreach ($d in @(Get-PhysicalDisk | Sort-Object { [int]$_.DeviceId })) {
    $ty = $(if ($d.MediaType -eq 'SSD') { 'SSD' } elseif ($d.MediaType -eq 'HDD') { 'HD' } elseif (($d.BusType -eq 'NVMe') -or ($d.FriendlyName -match 'NVMe|SSD|M\.2')) { 'SSD' } else { 'HD' })
    $ls = @()
    $fr = 0
    $tt = 0
    try {
      foreach ($pt in @(Get-Partition -DiskNumber $d.DeviceId -ErrorAction Stop | Where-Object { "$($_.DriveLetter)" -match '^[A-Z]$' })) {
        $ls += "$($pt.DriveLetter):"
        $v = Get-Volume -DriveLetter $pt.DriveLetter
        if ($v) {
          $fr += $v.SizeRemaining
          $tt += $v.Size
        }
      }
    } catch { }
    $bt = "$($d.BusType)"
    $dk += , ([ordered]@{
        nome = T $d.FriendlyName
        tipo = $ty
        bus = $(if ($bt -eq 'NVMe') { 'NVMe' } elseif ($bt -eq 'SATA') { 'SATA' } elseif ($bt -eq 'RAID') { 'RAID' } else { $null })
        tam = SZ $d.Size
        letras = $(if ($ls.Count -gt 0) { $ls -join ' ' } else { $null })
        livre = $(if ($tt -gt 0) { SZ $fr } else { $null })
        usoPct = $(if ($tt -gt 0) { [int][math]::Round(100 * (1 - $fr / $tt)) } else { $null })
      })
  }
} catch { }
if ($dk.Count -eq 0) {
  foreach ($d in @(CIM 'Win32_DiskDrive')) {
    $dk += , ([ordered]@{
        nome = T $d.Model
        tipo = $(if ($d.Model -match 'NVMe|SSD|M\.2') { 'SSD' } else { 'HD' })
        bus = $null
        tam = SZ $d.Size
        letras = $null
        livre = $null
        usoPct = $null
      })
  }
}
$o.disco = $dk

# Volumes
$vo = @()
foreach ($l in @(Get-CimInstance -ClassName 'Win32_LogicalDisk' -Filter 'DriveType=3' | Where-Object { $_.Size -gt 0 })) {
  $vo += , ([ordered]@{
      letra = T $l.DeviceID
      total = SZ $l.Size
      livre = SZ $l.FreeSpace
      usoPct = [int][math]::Round(100 * (1 - $l.FreeSpace / $l.Size))
    })
}
$o.volumes = $vo

# Monitors, paired with the active controllers by position
$mo = @()
$ac = @(CIM 'Win32_VideoController' | Where-Object { $_.CurrentHorizontalResolution -gt 0 })
try {
  $ids = @(Get-CimInstance -Namespace 'root\wmi' -ClassName 'WmiMonitorID' -ErrorAction Stop)
  $bp = @(Get-CimInstance -Namespace 'root\wmi' -ClassName 'WmiMonitorBasicDisplayParams')
  for ($i = 0; $i -lt $ids.Count; $i++) {
    $id = $ids[$i]
    $nm = (@($id.UserFriendlyName | Where-Object { $_ } | ForEach-Object { [char]$_ }) -join '').Trim()
    if (-not $nm) { $nm = (@($id.ManufacturerName | Where-Object { $_ } | ForEach-Object { [char]$_ }) -join '').Trim() }
    $in = 0
    $dp = $bp | Where-Object { $_.InstanceName -eq $id.InstanceName } | Select-Object -First 1
    if ($dp.MaxHorizontalImageSize -gt 0) {
      $in = [math]::Round([math]::Sqrt([math]::Pow($dp.MaxHorizontalImageSize, 2) + [math]::Pow($dp.MaxVerticalImageSize, 2)) / 2.54)
    }
    $a = $ac[$i]
    $mo += , ([ordered]@{
        nome = T $nm
        tam = $(if ($in) { "$in pol." } else { $null })
        res = $(if ($a) { "$($a.CurrentHorizontalResolution)x$($a.CurrentVerticalResolution)" } else { $null })
        hz = $(if ($a.CurrentRefreshRate -gt 1) { "$($a.CurrentRefreshRate) Hz" } else { $null })
      })
  }
} catch { }
if ($mo.Count -eq 0) {
  foreach ($a in $ac) {
    $mo += , ([ordered]@{
        nome = $null
        tam = $null
        res = "$($a.CurrentHorizontalResolution)x$($a.CurrentVerticalResolution)"
        hz = $(if ($a.CurrentRefreshRate -gt 1) { "$($a.CurrentRefreshRate) Hz" } else { $null })
      })
  }
}
$o.monitores = $mo

# Network adapters that are up
$nt = @()
try {
  foreach ($a in @(Get-NetAdapter -Physical -ErrorAction Stop | Where-Object { $_.Status -eq 'Up' })) {
    $w = ($a.InterfaceDescription -match 'Wi-?Fi|Wireless|802\.11|WLAN') -or ($a.Name -match 'Wi-?Fi|WLAN')
    $nt += , ([ordered]@{
        nome = T $a.InterfaceDescription
        tipo = $(if ($w) { 'Wi-Fi' } else { 'Cabo' })
        vel = T $a.LinkSpeed
      })
  }
} catch { $nt = @() }
$o.rede = $nt

# Windows edition, build, installation and uptime
try {
  $os = CIM 'Win32_OperatingSystem' | Select-Object -First 1
  $cv = Get-ItemProperty 'HKLM:\SOFTWARE\Microsoft\Windows NT\CurrentVersion'
  $cap = "$(T $os.Caption)" -replace 'Microsoft ', ''
  if ([int]$os.BuildNumber -ge 22000) { $cap = $cap -replace 'Windows 10', 'Windows 11' }
  if ($cv.DisplayVersion) { $cap = $cap + ' ' + $cv.DisplayVersion }
  $o.windows = T $cap
  $o.windowsBuild = $(if ($cv.UBR) { "$($os.BuildNumber).$($cv.UBR)" } else { T $os.BuildNumber })
  $o.windowsData = DT $os.InstallDate 'dd/MM/yyyy HH:mm'
  if ($os.LastBootUpTime) {
    $up = (Get-Date) - $os.LastBootUpTime
    $o.ligadoHa = $(if ($up.Days -gt 0) { "$($up.Days)d $($up.Hours)h" } else { "$($up.Hours)h $($up.Minutes)min" })
  }
} catch { }

$o | ConvertTo-Json -Depth 6 -Compress
