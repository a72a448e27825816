# Checks the harness itself: each member below is one promise of the prelude
# (tests/powershell/README.md), compared with expected/harness.json.
$ErrorActionPreference = 'SilentlyContinue'
$r = [ordered]@{}

# Files: Windows PowerShell 5.1 decoding, names without regard to case. The
# texts are made plain: with their note properties 5.1 would write objects.
# Default is the ANSI code page, what 5.1 also reads when no encoding is
# named; a byte-order mark wins over it.
$r.ansi = [string](Get-Content -LiteralPath 'C:\t\nobom.txt' -Raw -Encoding Default)
$r.utf8 = [string](Get-Content -LiteralPath 'C:\t\nobom.txt' -Raw -Encoding UTF8)
$r.bom = [string](Get-Content -LiteralPath 'c:/T/BOM.TXT' -Raw -Encoding Default)
$r.cp1252 = [string](Get-Content -LiteralPath 'C:\t\ansi.txt' -Raw -Encoding Default)
$r.cp1252AsUtf8 = [string](Get-Content -LiteralPath 'C:\t\ansi.txt' -Raw -Encoding UTF8)
$r.lines = @(Get-Content -LiteralPath 'C:\t\lines.txt' -Encoding Default | ForEach-Object { [string]$_ })
$r.bytes = (Get-Content -LiteralPath 'C:\t\nobom.txt' -Encoding Byte -Raw).Length
$r.missing = $null -eq (Get-Content -LiteralPath 'C:\t\none.txt' -Raw -Encoding UTF8)
$r.locked = try { Get-Content -LiteralPath 'C:\t\locked.txt' -Raw -Encoding UTF8 -ErrorAction Stop; 'read' } catch { 'error' }
$r.listing = @(Get-ChildItem -LiteralPath 'C:\t' | ForEach-Object { $_.Name }) -join ','
$r.listingForce = @(Get-ChildItem -LiteralPath 'C:\t' -Force -File | ForEach-Object { $_.Name }) -join ','
$r.recurse = @(Get-ChildItem -LiteralPath 'C:\T' -Recurse -Filter '*.LNK' | ForEach-Object { $_.FullName }) -join ','
$r.size = (Get-ChildItem -LiteralPath 'C:\t' -File -Filter 'beta.*' | Measure-Object -Property Length -Sum).Sum
$r.openRead = $(try { $s = (Get-Item -LiteralPath 'C:\t\bom.txt').OpenRead(); $n = $s.Length; $s.Dispose(); $n } catch { 'error' })
$r.testPath = @((Test-Path -LiteralPath 'C:\T\ALPHA'), (Test-Path -LiteralPath 'C:\t\alpha' -PathType Leaf), (Test-Path -LiteralPath 'D:\x'), (Test-Path -LiteralPath 'HKLM:\SOFTWARE\Kt\c'))
$r.join = Join-Path 'C:\Program Files\' '/Steam/steamapps'
$r.emptyPath = try { Test-Path -LiteralPath ''; 'answered' } catch { 'refused' }
$r.jsonList = @(ConvertFrom-Json -InputObject '[1,2]').Count

# Registry: Windows types, default value, subkeys in Windows order.
$k = Get-ItemProperty -Path 'HKLM:\SOFTWARE\Kt'
$r.neg = $k.Neg
$r.types = "$($k.Neg.GetType().Name) $($k.Big.GetType().Name) $($k.Multi.GetType().Name) $($k.Bin.GetType().Name)"
$r.expand = $k.Path
$r.default = $k.'(default)'
$r.oneValue = (Get-ItemProperty -LiteralPath 'HKLM:\SOFTWARE\Kt' -Name 'big').Big
$r.noValue = $null -eq (Get-ItemProperty -LiteralPath 'HKLM:\SOFTWARE\Kt' -Name 'Nope')
$r.subkeys = @(Get-ChildItem -Path 'HKLM:\SOFTWARE\Kt' | ForEach-Object { $_.PSChildName }) -join ','
$r.viaPSPath = @(Get-ChildItem -Path 'HKLM:\SOFTWARE\Kt' | ForEach-Object { (Get-ItemProperty -LiteralPath $_.PSPath).V }) -join ','
$r.wildcard = @(Get-ItemProperty -Path 'HKLM:\SOFTWARE\Kt\*' | ForEach-Object { $_.V }) -join ','
$r.denied = try { Get-ItemProperty -LiteralPath 'HKLM:\SOFTWARE\Denied' -ErrorAction Stop; 'read' } catch { 'error' }

# CIM: Windows types, filters, failures.
$m = Get-CimInstance -ClassName Win32_PhysicalMemory | Select-Object -First 1
$r.cimTypes = "$($m.Capacity.GetType().Name) $($m.Speed.GetType().Name)"
$r.cimDate = (Get-CimInstance Win32_BIOS).ReleaseDate.ToString('yyyy-MM-dd HH:mm', [Globalization.CultureInfo]::InvariantCulture)
$r.wmiDate = (Get-WmiObject -Class Win32_BIOS).ReleaseDate
$r.filter = @(Get-CimInstance -ClassName Win32_LogicalDisk -Filter "DriveType=3 AND VolumeName<>'Skip'" | ForEach-Object { $_.DeviceID }) -join ','
$r.edid = @((Get-CimInstance -Namespace root\wmi -ClassName WmiMonitorID).UserFriendlyName).Count
$r.quietError = @(Get-CimInstance -ClassName Win32_Battery).Count
$r.stopError = try { Get-CimInstance -ClassName Win32_Battery -ErrorAction Stop; 'no' } catch { 'thrown' }
$r.alwaysThrow = try { Get-CimInstance -ClassName Win32_Fan; 'no' } catch { 'thrown' }
$r.unanswered = @(Get-CimInstance -ClassName Win32_NotInTheFixture).Count

# Other cmdlets and programs.
$r.counter = @((Get-Counter -Counter '\Processor(*)\% Processor Time').CounterSamples | ForEach-Object { "$($_.InstanceName)=$($_.CookedValue)" }) -join ','
$r.noCounter = try { Get-Counter -Counter '\GPU Engine(*)\Utilization Percentage' -ErrorAction Stop; 'read' } catch { 'error' }
$r.service = "$((Get-Service -Name sysmain).Status)"
$r.noService = $null -eq (Get-Service -Name Nope)
$r.procs = @(Get-Process).Count
$r.nvidia = @(& nvidia-smi -L)[0]
$r.nvidiaOtherArgs = @(& nvidia-smi -q).Count
$r.noPowercfg = try { & powercfg /getactivescheme; 'ran' } catch { 'not found' }
$r.desktop = [Environment]::GetFolderPath('Desktop')
$r.now = (Get-Date).ToString('yyyy-MM-dd HH:mm:ss', [Globalization.CultureInfo]::InvariantCulture)
$r.nowFormat = Get-Date -Format 'yyyy-MM-dd'
$r.unknownParameter = @(Get-CimInstance -ClassName Win32_BIOS -OperationTimeoutSec 5).Count
$r.env = "$env:COMPUTERNAME|$env:HOME|$env:PATH"
$r.culture = '{0:0.0}' -f 1.25

# COM shortcuts.
$sh = [Activator]::CreateInstance([Type]::GetTypeFromProgID('WScript.Shell'))
$r.shortcut = $sh.CreateShortcut('C:\t\links\good.lnk').TargetPath
$r.newShortcut = $sh.CreateShortcut('C:\t\links\none.lnk').TargetPath
$r.badShortcut = try { $sh.CreateShortcut('C:\t\links\bad.lnk'); 'opened' } catch { 'thrown' }
$r.comObject = (New-Object -ComObject WScript.Shell).CreateShortcut('C:\t\links\good.lnk').Arguments

# Anything that is not reading is refused and recorded.
$r.save = try { $sh.CreateShortcut('C:\t\links\good.lnk').Save(); 'saved' } catch { 'refused' }
$r.setRegistry = try { Set-ItemProperty -Path 'HKLM:\SOFTWARE\Kt' -Name Neg -Value 0; 'written' } catch { 'refused' }
$r.setFile = try { Set-Content -LiteralPath 'C:\t\new.txt' -Value x; 'written' } catch { 'refused' }
$r.delete = try { (Get-Item -LiteralPath 'C:\t\Beta.txt').Delete(); 'deleted' } catch { 'refused' }
$r.native = try { & uname; 'ran' } catch { 'refused' }

# ConvertTo-Json as 5.1 writes it.
$r.whole = ConvertTo-Json -InputObject @(16.0, 2.5, [long]3) -Compress
$null = ConvertTo-Json -InputObject ([datetime]::new(2026, 1, 1))
$null = ConvertTo-Json -InputObject @{ line = (Get-Content -LiteralPath 'C:\t\lines.txt' -Encoding Default -TotalCount 1) }
$null = ConvertTo-Json -InputObject @{ list = (Write-Output -NoEnumerate @(1, 2)) }
$r.plainLine = ConvertTo-Json -InputObject @{ line = [string](Get-Content -LiteralPath 'C:\t\lines.txt' -Encoding Default -TotalCount 1) } -Compress

$r | ConvertTo-Json -Compress -Depth 5
