# Stands in, inside PowerShell 7 on Linux, for the Windows a probe script
# reads: CIM, the registry and file-system providers, the storage, network,
# service, memory and Appx cmdlets, WScript.Shell and the external programs.
# Every answer comes from one simulated PC (tests/powershell/pcs/<pc>); every
# command the script runs is recorded, and anything that is not a reading
# call, or a reading call the PC does not answer, is recorded as a fault.
# Internals use .NET directly: the stand-ins shadow the cmdlets, here too.
param([string]$PcDir, [string]$ScriptName, [string]$CallsPath)

Set-StrictMode -Off

# ---------------------------------------------------------------- the record

class KtRec {
  static [string]$Path
  static [int]$Bad = 0
  static [void] Add([string]$kind, [string]$cmd, [string]$detail) {
    if ($kind -ne 'read') { [KtRec]::Bad++ }
    $line = [ordered]@{ kind = $kind; cmd = $cmd; detail = $detail } | Microsoft.PowerShell.Utility\ConvertTo-Json -Compress
    [System.IO.File]::AppendAllText([KtRec]::Path, $line + "`n")
    if ($kind -ne 'read') { [Console]::Error.WriteLine("ps-harness: $kind call: $cmd $detail") }
  }
}
[KtRec]::Path = $CallsPath
[System.IO.File]::WriteAllText($CallsPath, '')

function KtArgs([hashtable]$bound) {
  (@($bound.GetEnumerator() | Sort-Object Key | ForEach-Object {
        $v = $_.Value
        if ($v -is [System.Management.Automation.SwitchParameter]) { "-$($_.Key)" }
        else { "-$($_.Key) '$(@($v) -join "','")'" }
      }) -join ' ')
}
function KtRead($cmd, $bound) { [KtRec]::Add('read', $cmd, (KtArgs $bound)) }
function KtRest($cmd, $rest) {
  if ($rest) { [KtRec]::Add('unsupported', $cmd, "arguments the stand-in does not know: $($rest -join ' ')") }
}

# ---------------------------------------------------------------- the PC

$script:Root = [System.IO.Path]::GetFullPath($PcDir)
function KtLoad($path) {
  if (-not [System.IO.File]::Exists($path)) { return @{} }
  Microsoft.PowerShell.Utility\ConvertFrom-Json -InputObject ([System.IO.File]::ReadAllText($path)) -AsHashtable -DateKind String -Depth 100
}
$common = KtLoad (Join-Path $Root 'common.json')
$own = KtLoad (Join-Path $Root "$ScriptName.json")
$script:Fx = @{}
foreach ($part in @($common, $own)) {
  foreach ($k in $part.Keys) {
    $v = $part[$k]
    if (($v -is [System.Collections.IDictionary]) -and ($Fx[$k] -is [System.Collections.IDictionary])) {
      foreach ($kk in $v.Keys) { $Fx[$k][$kk] = $v[$kk] }
    } elseif ($v -is [System.Collections.IDictionary]) {
      $d = [ordered]@{}
      foreach ($kk in $v.Keys) { $d[$kk] = $v[$kk] }
      $Fx[$k] = $d
    } else { $Fx[$k] = $v }
  }
}
function KtSection($name) {
  $d = [System.Collections.Generic.Dictionary[string, object]]::new([System.StringComparer]::OrdinalIgnoreCase)
  $s = $Fx[$name]
  if ($s) { foreach ($k in $s.Keys) { $d[$k] = $s[$k] } }
  , $d
}
$script:Cim = KtSection 'cim'
$script:Commands = KtSection 'commands'
$script:Programs = KtSection 'programs'
$script:Folders = KtSection 'folders'
$script:Com = KtSection 'com'
$script:FileErrors = KtSection 'fileErrors'
$script:FileSizes = KtSection 'fileSizes'
$script:Hidden = [System.Collections.Generic.HashSet[string]]::new([System.StringComparer]::OrdinalIgnoreCase)
foreach ($h in @($Fx['hidden'])) { if ($h) { [void]$Hidden.Add($h) } }
$script:PcEnv = KtSection 'env'
$script:Now = [datetime]::ParseExact($(if ($Fx['now']) { $Fx['now'] } else { '2026-12-16T12:00:00' }), 'yyyy-MM-ddTHH:mm:ss', [cultureinfo]::InvariantCulture)
$script:Now = [datetime]::SpecifyKind($Now, [System.DateTimeKind]::Local)
$script:Culture = $(if ($Fx['culture']) { $Fx['culture'] } else { 'pt-BR' })

# ---------------------------------------------------------------- Windows types

# The types Windows gives the properties the scripts read; anything else keeps
# its JSON type. Keys: CIM class (without namespace) or command name.
$script:Schema = @{
  'Win32_ComputerSystem'                                    = @{ PCSystemType = 'UInt16'; TotalPhysicalMemory = 'UInt64'; NumberOfProcessors = 'UInt32'; NumberOfLogicalProcessors = 'UInt32' }
  'Win32_SystemEnclosure'                                   = @{ ChassisTypes = 'UInt16[]' }
  'Win32_Battery'                                           = @{ BatteryStatus = 'UInt16'; EstimatedChargeRemaining = 'UInt16'; Availability = 'UInt16' }
  'Win32_Processor'                                         = @{ MaxClockSpeed = 'UInt32'; CurrentClockSpeed = 'UInt32'; NumberOfCores = 'UInt32'; NumberOfLogicalProcessors = 'UInt32'; NumberOfEnabledCore = 'UInt32' }
  'Win32_PerfFormattedData_Counters_ProcessorInformation'   = @{ ProcessorFrequency = 'UInt64'; PercentProcessorPerformance = 'UInt64'; PercentProcessorTime = 'UInt64' }
  'Win32_PerfFormattedData_GPUPerformanceCounters_GPUEngine' = @{ UtilizationPercentage = 'UInt64' }
  'Win32_PerfFormattedData_PerfOS_System'                   = @{ Processes = 'UInt32'; Threads = 'UInt32' }
  'Win32_VideoController'                                   = @{ AdapterRAM = 'UInt32'; DriverDate = 'DateTime'; CurrentHorizontalResolution = 'UInt32'; CurrentVerticalResolution = 'UInt32'; CurrentRefreshRate = 'UInt32'; MaxRefreshRate = 'UInt32' }
  'Win32_BIOS'                                              = @{ ReleaseDate = 'DateTime' }
  'Win32_PhysicalMemory'                                    = @{ Capacity = 'UInt64'; ConfiguredClockSpeed = 'UInt32'; Speed = 'UInt32'; SMBIOSMemoryType = 'UInt32'; MemoryType = 'UInt16' }
  'Win32_DiskDrive'                                         = @{ Size = 'UInt64'; Index = 'UInt32' }
  'Win32_LogicalDisk'                                       = @{ Size = 'UInt64'; FreeSpace = 'UInt64'; DriveType = 'UInt32' }
  'WmiMonitorID'                                            = @{ UserFriendlyName = 'UInt16[]'; ManufacturerName = 'UInt16[]'; ProductCodeID = 'UInt16[]'; SerialNumberID = 'UInt16[]'; Active = 'Boolean' }
  'WmiMonitorBasicDisplayParams'                            = @{ MaxHorizontalImageSize = 'Byte'; MaxVerticalImageSize = 'Byte'; Active = 'Boolean' }
  'Win32_OperatingSystem'                                   = @{ InstallDate = 'DateTime'; LastBootUpTime = 'DateTime'; TotalVisibleMemorySize = 'UInt64'; FreePhysicalMemory = 'UInt64'; BuildNumber = 'String' }
  'Win32_StartupCommand'                                    = @{}
  'Get-PhysicalDisk'                                        = @{ DeviceId = 'String'; Size = 'UInt64' }
  'Get-Partition'                                           = @{ DiskNumber = 'UInt32'; PartitionNumber = 'UInt32'; DriveLetter = 'Char'; Size = 'UInt64' }
  'Get-Volume'                                              = @{ DriveLetter = 'Char'; Size = 'UInt64'; SizeRemaining = 'UInt64' }
  'Get-NetAdapter'                                          = @{ Virtual = 'Boolean' }
  'Get-MMAgent'                                             = @{ MemoryCompression = 'Boolean'; PageCombining = 'Boolean' }
  'Get-AppxPackage'                                         = @{ IsFramework = 'Boolean' }
  'Get-Process'                                             = @{ Id = 'Int32' }
}
# Fixed-width text fields of the monitor EDID come zero-padded to these lengths.
$script:Padded = @{ UserFriendlyName = 13; ManufacturerName = 16; ProductCodeID = 16; SerialNumberID = 16 }

function KtScalar($type, $v) {
  if ($null -eq $v) { return $null }
  switch ($type) {
    'DateTime' {
      $d = [datetime]::ParseExact([string]$v, [string[]]@('yyyy-MM-ddTHH:mm:ss', 'yyyy-MM-dd'), [cultureinfo]::InvariantCulture, [System.Globalization.DateTimeStyles]::None)
      return [datetime]::SpecifyKind($d, [System.DateTimeKind]::Local)
    }
    'Char' { $s = [string]$v; if ($s.Length -eq 0) { return [char]0 } return [char]$s[0] }
    default { return ($v -as [System.Type]::GetType("System.$type")) }
  }
}
function KtTyped($type, $v, $name) {
  if ($type.EndsWith('[]')) {
    $et = $type.Substring(0, $type.Length - 2)
    if (($v -is [string]) -and ($et -eq 'UInt16')) {
      $codes = @($v.ToCharArray() | ForEach-Object { [uint16][int]$_ })
      $n = $Padded[$name]
      while ($n -and $codes.Count -lt $n) { $codes += [uint16]0 }
      $v = $codes
    }
    if ($null -eq $v) { return $null }
    $arr = [System.Array]::CreateInstance([System.Type]::GetType("System.$et"), @($v).Count)
    $i = 0
    foreach ($x in @($v)) { $arr[$i] = KtScalar $et $x; $i++ }
    return , $arr
  }
  KtScalar $type $v
}
function KtValue($v, $type, $name) {
  if (($v -is [System.Collections.IDictionary]) -and $v.Contains('$type')) { return (KtTyped $v['$type'] $v['value'] $name) }
  if ($type) { return (KtTyped $type $v $name) }
  if ($v -is [System.Collections.IList]) { return , @($v | ForEach-Object { KtValue $_ $null $null }) }
  $v
}
function KtObject($schemaKey, $props, [string[]]$typeNames) {
  $types = $Schema[$schemaKey]
  $o = [ordered]@{}
  foreach ($k in $props.Keys) {
    if ($k.StartsWith('$')) { continue }
    $t = $null
    if ($types) { foreach ($tk in $types.Keys) { if ($tk -eq $k) { $t = $types[$tk] } } }
    $o[$k] = KtValue $props[$k] $t $k
  }
  $p = [pscustomobject]$o
  foreach ($tn in $typeNames) { $p.PSObject.TypeNames.Insert(0, $tn) }
  $p
}

# A fixture entry that stands for a failure rather than an answer.
function KtFault($v) {
  if (($v -is [System.Collections.IDictionary]) -and ($v.Contains('$error') -or $v.Contains('$throw'))) { return $true }
  $false
}
function KtFail($cmdlet, $v, $category = 'NotSpecified') {
  if ($v.Contains('$throw')) {
    $er = [System.Management.Automation.ErrorRecord]::new([System.Exception]::new([string]$v['$throw']), 'SimulatedThrow', $category, $null)
    $cmdlet.ThrowTerminatingError($er)
  }
  KtError $cmdlet ([string]$v['$error']) $category
}
function KtError($cmdlet, [string]$msg, $category = 'ObjectNotFound') {
  $er = [System.Management.Automation.ErrorRecord]::new([System.Exception]::new($msg), 'SimulatedError', $category, $null)
  $cmdlet.WriteError($er)
}

# ---------------------------------------------------------------- CIM

function KtWql($filter) {
  $terms = @()
  foreach ($t in ([regex]::Split($filter.Trim(), '\s+AND\s+', 'IgnoreCase'))) {
    $m = [regex]::Match($t, "^\s*(\w+)\s*(=|<>|!=)\s*(?:'([^']*)'|`"([^`"]*)`"|(\S+))\s*$")
    if (-not $m.Success) { return $null }
    $val = $(if ($m.Groups[3].Success) { $m.Groups[3].Value } elseif ($m.Groups[4].Success) { $m.Groups[4].Value } else { $m.Groups[5].Value })
    $terms += , @($m.Groups[1].Value, $m.Groups[2].Value, $val)
  }
  , $terms
}
function KtCim($cmdlet, $cmdName, $bound, $class, $namespace, $filter, [switch]$Dmtf) {
  KtRead $cmdName $bound
  $ns = $(if ($namespace) { $namespace.Replace('/', '\').TrimStart('\') } else { 'root\cimv2' })
  $key = $(if ($ns -eq 'root\cimv2') { $class } else { "${ns}:$class" })
  if (-not $Cim.ContainsKey($key)) {
    [KtRec]::Add('unanswered', $cmdName, "class $key is not in the fixture")
    KtError $cmdlet 'Invalid class ' 'MetadataError'
    return
  }
  $v = $Cim[$key]
  if (KtFault $v) { KtFail $cmdlet $v 'MetadataError'; return }
  $terms = @()
  if ($filter) {
    $terms = KtWql $filter
    if ($null -eq $terms) { [KtRec]::Add('unsupported', $cmdName, "filter the stand-in cannot read: $filter"); return }
  }
  foreach ($inst in @($v)) {
    $ok = $true
    foreach ($t in $terms) {
      $have = $null
      foreach ($pk in $inst.Keys) { if ($pk -eq $t[0]) { $have = [string]$inst[$pk] } }
      $eq = [string]::Equals($have, $t[2], [System.StringComparison]::OrdinalIgnoreCase)
      if (($t[1] -eq '=') -ne $eq) { $ok = $false }
    }
    if (-not $ok) { continue }
    $o = KtObject $class $inst @("Microsoft.Management.Infrastructure.CimInstance#$($ns.Replace('\', '/'))/$class")
    if ($Dmtf) {
      foreach ($p in $o.PSObject.Properties) {
        if ($p.Value -is [datetime]) { $p.Value = [System.Management.Automation.LanguagePrimitives]::ConvertTo($p.Value.ToString('yyyyMMddHHmmss.ffffff', [cultureinfo]::InvariantCulture) + '+000', [string]) }
      }
    }
    $o
  }
}

function Get-CimInstance {
  [CmdletBinding()]
  param([Parameter(Position = 0)][string]$ClassName, [string]$Namespace, [string]$Filter, [string]$Query, [string[]]$Property,
    [Parameter(ValueFromRemainingArguments)]$Rest)
  KtRest 'Get-CimInstance' $Rest
  if ($Query) {
    $m = [regex]::Match($Query, '^\s*SELECT\s+.+?\s+FROM\s+(\w+)(?:\s+WHERE\s+(.+))?$', 'IgnoreCase')
    if (-not $m.Success) { [KtRec]::Add('unsupported', 'Get-CimInstance', "query $Query"); return }
    $ClassName = $m.Groups[1].Value
    if ($m.Groups[2].Success) { $Filter = $m.Groups[2].Value }
  }
  KtCim $PSCmdlet 'Get-CimInstance' $PSBoundParameters $ClassName $Namespace $Filter
}
function Get-WmiObject {
  [CmdletBinding()]
  param([Parameter(Position = 0)][Alias('ClassName')][string]$Class, [string]$Namespace, [string]$Filter, [string]$Query,
    [Parameter(ValueFromRemainingArguments)]$Rest)
  KtRest 'Get-WmiObject' $Rest
  KtCim $PSCmdlet 'Get-WmiObject' $PSBoundParameters $Class $Namespace $Filter -Dmtf
}

# ---------------------------------------------------------------- other Windows cmdlets

function KtCommand($cmdlet, $name, $bound, [scriptblock]$keep, [string]$missing) {
  KtRead $name $bound
  if (-not $Commands.ContainsKey($name)) {
    [KtRec]::Add('unanswered', $name, 'command is not in the fixture')
    KtError $cmdlet "$name is not answered by this PC" 'NotImplemented'
    return
  }
  $v = $Commands[$name]
  if (KtFault $v) { KtFail $cmdlet $v; return }
  if (($v -is [System.Collections.IDictionary]) -and $v.Contains('$count')) {
    $v = @(1..[int]$v['$count'] | ForEach-Object { [ordered]@{ ProcessName = "process$_"; Id = 1000 + $_ } })
  }
  $n = 0
  foreach ($e in @($v)) {
    $o = KtObject $name $e @()
    if ($keep -and -not (& $keep $o)) { continue }
    $n++
    $o
  }
  if (($n -eq 0) -and $missing) { KtError $cmdlet $missing }
}

function Get-PhysicalDisk {
  [CmdletBinding()]
  param([Parameter(ValueFromRemainingArguments)]$Rest)
  KtRest 'Get-PhysicalDisk' $Rest
  KtCommand $PSCmdlet 'Get-PhysicalDisk' $PSBoundParameters $null $null
}
function Get-Partition {
  [CmdletBinding()]
  param([uint32[]]$DiskNumber, [char[]]$DriveLetter, [uint32[]]$PartitionNumber, [Parameter(ValueFromRemainingArguments)]$Rest)
  KtRest 'Get-Partition' $Rest
  $dn = $DiskNumber; $dl = $DriveLetter; $pn = $PartitionNumber
  $what = $(if ($null -ne $dn) { "'DiskNumber' equal to '$($dn -join ',')'" } elseif ($null -ne $dl) { "'DriveLetter' equal to '$($dl -join ',')'" } else { $null })
  KtCommand $PSCmdlet 'Get-Partition' $PSBoundParameters {
    param($o)
    (($null -eq $dn) -or ($dn -contains $o.DiskNumber)) -and (($null -eq $dl) -or (@($dl | ForEach-Object { "$_" }) -contains "$($o.DriveLetter)")) -and (($null -eq $pn) -or ($pn -contains $o.PartitionNumber))
  }.GetNewClosure() $(if ($what) { "No MSFT_Partition objects found with property $what." })
}
function Get-Volume {
  [CmdletBinding()]
  param([char[]]$DriveLetter, [Parameter(ValueFromRemainingArguments)]$Rest)
  KtRest 'Get-Volume' $Rest
  $dl = $DriveLetter
  KtCommand $PSCmdlet 'Get-Volume' $PSBoundParameters {
    param($o) ($null -eq $dl) -or (@($dl | ForEach-Object { "$_" }) -contains "$($o.DriveLetter)")
  }.GetNewClosure() $(if ($null -ne $dl) { "No MSFT_Volume objects found with property 'DriveLetter' equal to '$($dl -join ',')'." })
}
function Get-NetAdapter {
  [CmdletBinding()]
  param([Parameter(Position = 0)][string[]]$Name, [switch]$Physical, [Parameter(ValueFromRemainingArguments)]$Rest)
  KtRest 'Get-NetAdapter' $Rest
  $ph = [bool]$Physical; $nm = $Name
  KtCommand $PSCmdlet 'Get-NetAdapter' $PSBoundParameters {
    param($o) ((-not $ph) -or (-not $o.Virtual)) -and (($null -eq $nm) -or ($nm -contains $o.Name))
  }.GetNewClosure() $null
}
function Get-MMAgent {
  [CmdletBinding()]
  param([Parameter(ValueFromRemainingArguments)]$Rest)
  KtRest 'Get-MMAgent' $Rest
  KtCommand $PSCmdlet 'Get-MMAgent' $PSBoundParameters $null $null
}
function Get-AppxPackage {
  [CmdletBinding()]
  param([Parameter(Position = 0)][string]$Name, [switch]$AllUsers, [Parameter(ValueFromRemainingArguments)]$Rest)
  KtRest 'Get-AppxPackage' $Rest
  $nm = $Name
  KtCommand $PSCmdlet 'Get-AppxPackage' $PSBoundParameters {
    param($o) ([string]::IsNullOrEmpty($nm)) -or ($o.Name -like $nm)
  }.GetNewClosure() $null
}
function Get-Process {
  [CmdletBinding()]
  param([Parameter(Position = 0)][string[]]$Name, [int[]]$Id, [Parameter(ValueFromRemainingArguments)]$Rest)
  KtRest 'Get-Process' $Rest
  $nm = $Name; $ids = $Id
  KtCommand $PSCmdlet 'Get-Process' $PSBoundParameters {
    param($o) (($null -eq $nm) -or (@($nm | Where-Object { $o.ProcessName -like $_ }).Count -gt 0)) -and (($null -eq $ids) -or ($ids -contains $o.Id))
  }.GetNewClosure() $(if ($nm) { "Cannot find a process with the name `"$($nm -join ',')`"." })
}
$script:StatusType = [System.Type]::GetType('System.ServiceProcess.ServiceControllerStatus, System.ServiceProcess.ServiceController')
function Get-Service {
  [CmdletBinding()]
  param([Parameter(Position = 0)][string[]]$Name, [Parameter(ValueFromRemainingArguments)]$Rest)
  KtRest 'Get-Service' $Rest
  $nm = $Name
  $found = @(KtCommand $PSCmdlet 'Get-Service' $PSBoundParameters {
      param($o) ($null -eq $nm) -or (@($nm | Where-Object { $o.Name -like $_ }).Count -gt 0)
    }.GetNewClosure() $(if ($nm) { "Cannot find any service with service name '$($nm -join ',')'." }))
  foreach ($s in $found) {
    if ($StatusType -and $s.Status) { $s.Status = [System.Enum]::Parse($StatusType, [string]$s.Status, $true) }
    $s
  }
}

# Performance counters by path; "*" in a path matches as it does on Windows.
$script:Counters = KtSection 'counters'
function Get-Counter {
  [CmdletBinding()]
  param([Parameter(Position = 0)][string[]]$Counter, [int]$SampleInterval = 1, [long]$MaxSamples = 1, [Parameter(ValueFromRemainingArguments)]$Rest)
  KtRest 'Get-Counter' $Rest
  KtRead 'Get-Counter' $PSBoundParameters
  if (-not $Counter) { [KtRec]::Add('unsupported', 'Get-Counter', 'the default counter set'); return }
  $host_ = "\\$(([string]$PcEnv['COMPUTERNAME']).ToLower())"
  $samples = [System.Collections.Generic.List[object]]::new()
  foreach ($c in $Counter) {
    $pat = [System.Management.Automation.WildcardPattern]::new($c.Replace('[', '`[').Replace(']', '`]'), 'IgnoreCase')
    $hits = @($Counters.Keys | Where-Object { $pat.IsMatch($_) })
    if ($hits.Count -eq 0) {
      [KtRec]::Add('unanswered', 'Get-Counter', "counter $c is not in the fixture")
      KtError $PSCmdlet 'The specified object was not found on the computer.' 'ObjectNotFound'
      continue
    }
    foreach ($h in $hits) {
      $v = $Counters[$h]
      if (KtFault $v) { KtFail $PSCmdlet $v; continue }
      $inst = $(if ($h -match '\(([^)]*)\)') { $Matches[1].ToLower() } else { '' })
      $samples.Add([pscustomobject][ordered]@{ Path = ($host_ + $h).ToLower(); InstanceName = $inst; CookedValue = [double]$v; RawValue = [long][math]::Round([double]$v); Status = 0; Timestamp = $Now })
    }
  }
  if ($samples.Count -eq 0) { return }
  for ($i = 0; $i -lt $MaxSamples; $i++) {
    [pscustomobject][ordered]@{ Timestamp = $Now; CounterSamples = $samples.ToArray(); Readings = (@($samples | ForEach-Object { "$($_.Path) :`n$($_.CookedValue)" }) -join "`n`n") }
  }
}

# ---------------------------------------------------------------- external programs

# Programs that only report; a fixture answers them by their exact arguments.
# Every throw of the prelude is followed by a return: with the scripts' error
# preference SilentlyContinue and no try around the call, PowerShell carries
# on after a throw, as it does after the error of a missing program.
$script:ReadingPrograms = @('powercfg', 'nvidia-smi')
function KtProgram($name, [object[]]$argv) {
  $argText = ($argv | ForEach-Object { "$_" }) -join ' '
  [KtRec]::Add('read', $name, $argText)
  if ($name -eq 'powercfg' -and -not ($argv.Count -ge 1 -and ("$($argv[0])" -match '^[/-](getactivescheme|list|l|query|q|a|availablesleepstates)$'))) {
    [KtRec]::Add('forbidden', $name, $argText)
    throw "powercfg $argText changes the PC"
    return
  }
  if (-not $Programs.ContainsKey($name)) {
    throw [System.Management.Automation.CommandNotFoundException]::new("The term '$name' is not recognized as the name of a cmdlet, function, script file, or operable program.")
    return
  }
  foreach ($run in @($Programs[$name])) {
    $want = @($run['args'] | ForEach-Object { "$_" })
    if (($want -join "`u{1}") -ceq (@($argv | ForEach-Object { "$_" }) -join "`u{1}")) {
      foreach ($l in @($run['stderr'])) { if ($null -ne $l) { [Console]::Error.WriteLine($l) } }
      $global:LASTEXITCODE = $(if ($null -ne $run['exit']) { [int]$run['exit'] } else { 0 })
      foreach ($l in @($run['stdout'])) { if ($null -ne $l) { [string]$l } }
      return
    }
  }
  [KtRec]::Add('unanswered', $name, "no run of $name in the fixture has the arguments: $argText")
  $global:LASTEXITCODE = 1
}
function powercfg { KtProgram 'powercfg' $args }
function nvidia-smi { KtProgram 'nvidia-smi' $args }

# ---------------------------------------------------------------- paths

# A Windows path in one canonical spelling: backslashes, no doubled or
# trailing separators, provider prefix gone. Registry paths become HKLM\...
function KtWin([string]$p) {
  if ($null -eq $p) { return $null }
  $p = $p -replace '^(Microsoft\.PowerShell\.Core\\)?(FileSystem|Registry)::', ''
  $p = $p.Replace('/', '\')
  $p = $p -replace '^HKEY_LOCAL_MACHINE(?=\\|$)', 'HKLM' -replace '^HKEY_CURRENT_USER(?=\\|$)', 'HKCU' -replace '^(HKLM|HKCU):(?=\\|$)', '$1'
  $p = $p -replace '(?<=.)\\{2,}', '\'
  if ($p -match '^[A-Za-z]:$') { return $p.ToUpper() + '\' }
  if ($p.Length -gt 3) { $p = $p.TrimEnd('\') }
  if ($p -match '^[a-z]:') { $p = $p.Substring(0, 1).ToUpper() + $p.Substring(1) }
  $p
}
function KtIsReg([string]$w) { $w -match '^(HKLM|HKCU)(\\|$)' }

# Linux path of an existing file or folder of the tree, matched without
# regard to case; $null when there is none.
function KtLinux([string]$w) {
  if ($w -notmatch '^([A-Z]):\\?(.*)$') { return $null }
  $cur = [System.IO.Path]::Combine($Root, 'files', $Matches[1])
  if (-not [System.IO.Directory]::Exists($cur)) { return $null }
  foreach ($seg in ($Matches[2] -split '\\')) {
    if ($seg -eq '' -or $seg -eq '.') { continue }
    if ($seg -eq '..') { $cur = [System.IO.Path]::GetDirectoryName($cur); continue }
    if (-not [System.IO.Directory]::Exists($cur)) { return $null }
    $seg = $seg.TrimEnd(' ', '.')
    $next = $null
    foreach ($e in [System.IO.Directory]::EnumerateFileSystemEntries($cur)) {
      $n = [System.IO.Path]::GetFileName($e)
      if ($n -ceq $seg) { $next = $e; break }
      if ((-not $next) -and ($n -ieq $seg)) { $next = $e }
    }
    if (-not $next) { return $null }
    $cur = $next
  }
  $cur
}
# NTFS lists names in upper-case ordinal order; folders come before files.
function KtChildren([string]$dir) {
  $all = @([System.IO.Directory]::EnumerateFileSystemEntries($dir) | Where-Object { [System.IO.Path]::GetFileName($_) -ne '.gitkeep' })
  $out = @()
  foreach ($wantDir in $true, $false) {
    $part = [string[]]@($all | Where-Object { [System.IO.Directory]::Exists($_) -eq $wantDir })
    $keys = [string[]]@($part | ForEach-Object { [System.IO.Path]::GetFileName($_).ToUpperInvariant() })
    [System.Array]::Sort($keys, $part, [System.StringComparer]::Ordinal)
    $out += $part
  }
  , $out
}

$script:Mutators = @('Delete', 'MoveTo', 'CopyTo', 'Create', 'CreateSubdirectory', 'OpenWrite', 'Open', 'AppendText', 'CreateText', 'Replace', 'Encrypt', 'Decrypt', 'SetAccessControl', 'Refresh', 'CreateAsSymbolicLink')
function KtItem([string]$linux, [string]$win) {
  $isDir = [System.IO.Directory]::Exists($linux)
  $real = $(if ($isDir) { [System.IO.DirectoryInfo]::new($linux) } else { [System.IO.FileInfo]::new($linux) })
  $o = [psobject]::new($real)
  $parent = $(if ($win -match '^(.*)\\[^\\]+$') { KtWin $Matches[1] } else { $null })
  $name = $(if ($win -match '\\([^\\]+)$') { $Matches[1] } else { $win })
  $add = { param($n, $v) $o | Microsoft.PowerShell.Utility\Add-Member -Force -MemberType NoteProperty -Name $n -Value $v }
  & $add 'FullName' $win
  & $add 'PSPath' "Microsoft.PowerShell.Core\FileSystem::$win"
  & $add 'PSParentPath' $(if ($parent) { "Microsoft.PowerShell.Core\FileSystem::$parent" } else { '' })
  & $add 'PSChildName' $name
  & $add 'PSIsContainer' $isDir
  & $add 'Attributes' $(if ($Hidden.Contains($win)) { [System.IO.FileAttributes]'Hidden, Archive' } elseif ($isDir) { [System.IO.FileAttributes]::Directory } else { [System.IO.FileAttributes]::Archive })
  foreach ($t in 'CreationTime', 'LastWriteTime', 'LastAccessTime') { & $add $t $Now.AddDays(-30) }
  if (-not $isDir) {
    & $add 'DirectoryName' $parent
    & $add 'IsReadOnly' $false
    $len = $(if ($FileSizes.ContainsKey($win)) { [long]$FileSizes[$win] } else { $real.Length })
    & $add 'Length' $len
    if ($FileErrors.ContainsKey($win)) {
      $msg = [string]$FileErrors[$win]
      foreach ($m in 'OpenRead', 'OpenText') {
        $o | Microsoft.PowerShell.Utility\Add-Member -Force -MemberType ScriptMethod -Name $m -Value ([scriptblock]::Create("throw [System.IO.IOException]::new('$($msg.Replace("'", "''"))')"))
      }
    }
  }
  foreach ($m in $Mutators) {
    $o | Microsoft.PowerShell.Utility\Add-Member -Force -MemberType ScriptMethod -Name $m -Value ([scriptblock]::Create("[KtRec]::Add('forbidden', '$m', '$($win.Replace("'", "''"))'); throw 'the harness refuses $m'"))
  }
  $o
}

# ---------------------------------------------------------------- registry

$script:Reg = [System.Collections.Generic.Dictionary[string, object]]::new([System.StringComparer]::OrdinalIgnoreCase)
$script:RegNames = [System.Collections.Generic.Dictionary[string, string]]::new([System.StringComparer]::OrdinalIgnoreCase)
$rs = $Fx['registry']
if ($rs) {
  foreach ($k in $rs.Keys) {
    $w = KtWin $k
    $Reg[$w] = $rs[$k]
    $parts = $w -split '\\'
    for ($i = 1; $i -le $parts.Count; $i++) {
      $sub = $parts[0..($i - 1)] -join '\'
      if (-not $RegNames.ContainsKey($sub)) { $RegNames[$sub] = $sub }
    }
  }
}
$RegNames['HKLM'] = 'HKLM'; $RegNames['HKCU'] = 'HKCU'
function KtRegExists([string]$w) { $RegNames.ContainsKey($w) }
function KtRegLong([string]$w) { $w -replace '^HKLM', 'HKEY_LOCAL_MACHINE' -replace '^HKCU', 'HKEY_CURRENT_USER' }
function KtRegValue($entry) {
  $type = [string]$entry[0]; $data = $entry[1]
  switch ($type) {
    'REG_DWORD' { return [System.BitConverter]::ToInt32([System.BitConverter]::GetBytes([uint32][int64]$data), 0) }
    'REG_QWORD' { return [int64]$data }
    'REG_SZ' { return [string]$data }
    'REG_EXPAND_SZ' {
      return [regex]::Replace([string]$data, '%([^%]+)%', { param($m) if ($PcEnv.ContainsKey($m.Groups[1].Value)) { $PcEnv[$m.Groups[1].Value] } else { $m.Value } })
    }
    'REG_MULTI_SZ' { return , [string[]]@($data) }
    'REG_BINARY' { return , [byte[]]@($data) }
    default { throw "registry value type $type is unknown to the harness" }
  }
}
function KtRegKind($entry) {
  @{ REG_DWORD = 'DWord'; REG_QWORD = 'QWord'; REG_SZ = 'String'; REG_EXPAND_SZ = 'ExpandString'; REG_MULTI_SZ = 'MultiString'; REG_BINARY = 'Binary' }[[string]$entry[0]]
}
function KtRegValues([string]$w) {
  $d = [ordered]@{}
  if ($Reg.ContainsKey($w) -and -not (KtFault $Reg[$w])) {
    foreach ($n in $Reg[$w].Keys) { $d[$(if ($n -eq '') { '(default)' } else { $n })] = $Reg[$w][$n] }
  }
  $d
}
function KtRegChildren([string]$w) {
  $pre = $w + '\'
  $kids = [System.Collections.Generic.SortedSet[string]]::new([System.StringComparer]::OrdinalIgnoreCase)
  foreach ($k in $RegNames.Keys) {
    if ($k.StartsWith($pre, [System.StringComparison]::OrdinalIgnoreCase)) {
      [void]$kids.Add($RegNames[$k].Substring(0, $pre.Length + $k.Substring($pre.Length).Split('\')[0].Length))
    }
  }
  @($kids)
}
function KtRegKey([string]$w) {
  $w = $RegNames[$w]
  $vals = KtRegValues $w
  $name = ($w -split '\\')[-1]
  $parent = $(if ($w -match '^(.*)\\[^\\]+$') { $Matches[1] } else { $null })
  $o = [pscustomobject][ordered]@{
    Name          = KtRegLong $w
    PSChildName   = $name
    PSPath        = "Microsoft.PowerShell.Core\Registry::$(KtRegLong $w)"
    PSParentPath  = $(if ($parent) { "Microsoft.PowerShell.Core\Registry::$(KtRegLong $parent)" } else { '' })
    PSIsContainer = $true
    Property      = [string[]]@($vals.Keys)
    SubKeyCount   = @(KtRegChildren $w).Count
    ValueCount    = $vals.Count
  }
  $o.PSObject.TypeNames.Insert(0, 'Microsoft.Win32.RegistryKey')
  $o | Microsoft.PowerShell.Utility\Add-Member -MemberType ScriptMethod -Name GetValue -Value { param($n, $def) $v = (KtRegValues $this.KtWin); if ($v.Contains("$n")) { KtRegValue $v["$n"] } else { $def } }
  $o | Microsoft.PowerShell.Utility\Add-Member -MemberType ScriptMethod -Name GetValueNames -Value { [string[]]@((KtRegValues $this.KtWin).Keys) }
  $o | Microsoft.PowerShell.Utility\Add-Member -MemberType ScriptMethod -Name GetValueKind -Value { param($n) KtRegKind (KtRegValues $this.KtWin)["$n"] }
  $o | Microsoft.PowerShell.Utility\Add-Member -MemberType ScriptMethod -Name GetSubKeyNames -Value { [string[]]@(KtRegChildren $this.KtWin | ForEach-Object { ($_ -split '\\')[-1] }) }
  $o | Microsoft.PowerShell.Utility\Add-Member -MemberType ScriptMethod -Name OpenSubKey -Value { param($n, $writable) if ($writable) { [KtRec]::Add('forbidden', 'OpenSubKey', "$($this.Name)\$n writable"); throw 'refused' }; $c = "$($this.KtWin)\$n"; if (KtRegExists $c) { KtRegKey $c } }
  $o | Microsoft.PowerShell.Utility\Add-Member -MemberType ScriptMethod -Name Close -Value { }
  $o | Microsoft.PowerShell.Utility\Add-Member -MemberType ScriptMethod -Name Dispose -Value { }
  foreach ($m in 'SetValue', 'DeleteValue', 'CreateSubKey', 'DeleteSubKey', 'DeleteSubKeyTree', 'SetAccessControl', 'Flush') {
    $o | Microsoft.PowerShell.Utility\Add-Member -MemberType ScriptMethod -Name $m -Value ([scriptblock]::Create("[KtRec]::Add('forbidden', '$m', `$this.Name); throw 'the harness refuses $m'"))
  }
  $o | Microsoft.PowerShell.Utility\Add-Member -MemberType NoteProperty -Name KtWin -Value $w
  $o
}
# Registry paths with wildcards (-Path only) expand to the keys they match.
function KtRegExpand([string]$w, [bool]$literal) {
  if ($literal -or -not [System.Management.Automation.WildcardPattern]::ContainsWildcardCharacters($w)) { return $w }
  $parts = $w -split '\\'
  $cur = @($parts[0])
  for ($i = 1; $i -lt $parts.Count; $i++) {
    $pat = [System.Management.Automation.WildcardPattern]::new($parts[$i], 'IgnoreCase')
    $cur = @(foreach ($c in $cur) { foreach ($k in (KtRegChildren $c)) { if ($pat.IsMatch(($k -split '\\')[-1])) { $k } } })
  }
  $cur
}

# ---------------------------------------------------------------- provider cmdlets

function KtPaths($Path, $LiteralPath) {
  if ($null -ne $LiteralPath) { return , @(@($LiteralPath) | ForEach-Object { , @((KtWin $_), $true) }) }
  , @(@($Path) | ForEach-Object { , @((KtWin $_), $false) })
}
# Windows PowerShell 5.1 refuses a null or empty -LiteralPath (and -Path of
# the cmdlets where it is mandatory) before the cmdlet runs; 7 answers
# $false or nothing for some of them.
function KtNoEmpty($cmdlet, $bound, [string[]]$names) {
  foreach ($n in $names) {
    if (-not $bound.ContainsKey($n)) { continue }
    if (@($bound[$n] | Where-Object { [string]::IsNullOrEmpty($_) }).Count -gt 0 -or @($bound[$n]).Count -eq 0) {
      $ex = [System.Management.Automation.ParameterBindingException]::new("Cannot bind argument to parameter '$n' because it is null or an empty string.")
      $cmdlet.ThrowTerminatingError([System.Management.Automation.ErrorRecord]::new($ex, 'ParameterArgumentValidationErrorEmptyStringNotAllowed', 'InvalidData', $null))
    }
  }
}
function KtNotFound($cmdlet, $w) { KtError $cmdlet "Cannot find path '$w' because it does not exist." 'ObjectNotFound' }

function Get-ItemProperty {
  [CmdletBinding()]
  param([Parameter(Position = 0)][string[]]$Path, [string[]]$LiteralPath, [Parameter(Position = 1)][string[]]$Name,
    [Parameter(ValueFromRemainingArguments)]$Rest)
  KtRest 'Get-ItemProperty' $Rest
  KtRead 'Get-ItemProperty' $PSBoundParameters
  KtNoEmpty $PSCmdlet $PSBoundParameters @('Path', 'LiteralPath')
  foreach ($pp in (KtPaths $Path $LiteralPath)) {
    $w = $pp[0]
    if (-not (KtIsReg $w)) { [KtRec]::Add('unsupported', 'Get-ItemProperty', "not a registry path: $w"); continue }
    $keys = @(KtRegExpand $w $pp[1])
    if ($keys.Count -eq 0 -or -not (KtRegExists $keys[0])) { KtNotFound $PSCmdlet (KtRegLong $w); continue }
    foreach ($k in $keys) {
      if ($Reg.ContainsKey($k) -and (KtFault $Reg[$k])) { KtFail $PSCmdlet $Reg[$k] 'PermissionDenied'; continue }
      $k = $RegNames[$k]
      $vals = KtRegValues $k
      $o = [ordered]@{}
      if ($Name) {
        foreach ($n in $Name) {
          $hit = $null
          foreach ($vn in $vals.Keys) { if ($vn -eq $n) { $hit = $vn } }
          if ($null -eq $hit) { KtError $PSCmdlet "Property $n does not exist at path $(KtRegLong $k)." 'InvalidArgument' }
          else { $o[$hit] = KtRegValue $vals[$hit] }
        }
      } else {
        foreach ($vn in $vals.Keys) { $o[$vn] = KtRegValue $vals[$vn] }
      }
      if ($o.Count -eq 0) { continue }
      $parent = $(if ($k -match '^(.*)\\[^\\]+$') { $Matches[1] } else { '' })
      $o['PSPath'] = "Microsoft.PowerShell.Core\Registry::$(KtRegLong $k)"
      $o['PSParentPath'] = "Microsoft.PowerShell.Core\Registry::$(KtRegLong $parent)"
      $o['PSChildName'] = ($k -split '\\')[-1]
      $o['PSDrive'] = ($k -split '\\')[0]
      $o['PSProvider'] = 'Microsoft.PowerShell.Core\Registry'
      [pscustomobject]$o
    }
  }
}
function Get-ItemPropertyValue {
  [CmdletBinding()]
  param([Parameter(Position = 0)][string[]]$Path, [string[]]$LiteralPath, [Parameter(Position = 1, Mandatory)][string[]]$Name,
    [Parameter(ValueFromRemainingArguments)]$Rest)
  $bound = @{} + $PSBoundParameters
  foreach ($o in @(Get-ItemProperty @bound)) { foreach ($n in $Name) { $o.$n } }
}

function Get-ChildItem {
  [CmdletBinding()]
  param([Parameter(Position = 0)][string[]]$Path, [string[]]$LiteralPath, [Parameter(Position = 1)][string]$Filter,
    [switch]$Recurse, [switch]$Directory, [switch]$File, [switch]$Force, [string[]]$Include, [string[]]$Exclude, [uint32]$Depth,
    [Parameter(ValueFromRemainingArguments)]$Rest)
  KtRest 'Get-ChildItem' $Rest
  KtRead 'Get-ChildItem' $PSBoundParameters
  KtNoEmpty $PSCmdlet $PSBoundParameters @('LiteralPath')
  if ($Include -or $Exclude -or $PSBoundParameters.ContainsKey('Depth')) { [KtRec]::Add('unsupported', 'Get-ChildItem', '-Include/-Exclude/-Depth') }
  foreach ($pp in (KtPaths $Path $LiteralPath)) {
    $w = $pp[0]
    if (-not $w) { continue }
    if (KtIsReg $w) {
      $keys = @(KtRegExpand $w $pp[1])
      if ($keys.Count -eq 0 -or -not (KtRegExists $keys[0])) { KtNotFound $PSCmdlet (KtRegLong $w); continue }
      foreach ($k in $keys) {
        if ($Reg.ContainsKey($k) -and (KtFault $Reg[$k])) { KtFail $PSCmdlet $Reg[$k] 'PermissionDenied'; continue }
        $todo = [System.Collections.Generic.Queue[string]]::new()
        $todo.Enqueue($k)
        while ($todo.Count) {
          foreach ($c in (KtRegChildren $todo.Dequeue())) {
            if ((-not $Filter) -or (($c -split '\\')[-1] -like $Filter)) { KtRegKey $c }
            if ($Recurse) { $todo.Enqueue($c) }
          }
        }
      }
      continue
    }
    if (-not $pp[1] -and [System.Management.Automation.WildcardPattern]::ContainsWildcardCharacters($w)) {
      [KtRec]::Add('unsupported', 'Get-ChildItem', "wildcard file path $w"); continue
    }
    $l = KtLinux $w
    if (-not $l) { KtNotFound $PSCmdlet $w; continue }
    if ($FileErrors.ContainsKey($w)) { KtError $PSCmdlet ([string]$FileErrors[$w]) 'PermissionDenied'; continue }
    if (-not [System.IO.Directory]::Exists($l)) {
      if (-not $Directory) { KtItem $l $w }
      continue
    }
    KtList $PSCmdlet $l $w $Filter $Recurse $Directory $File $Force
  }
}
function KtList($cmdlet, $l, $w, $filter, $recurse, $dirOnly, $fileOnly, $force) {
  $pat = $(if ($filter) { [System.Management.Automation.WildcardPattern]::new($filter, 'IgnoreCase') } else { $null })
  $subs = @()
  foreach ($c in (KtChildren $l)) {
    $n = [System.IO.Path]::GetFileName($c)
    $cw = $(if ($w.EndsWith('\')) { $w + $n } else { "$w\$n" })
    $isDir = [System.IO.Directory]::Exists($c)
    if ($isDir) { $subs += , @($c, $cw) }
    if ((-not $force) -and $Hidden.Contains($cw)) { continue }
    if ($dirOnly -and -not $isDir) { continue }
    if ($fileOnly -and $isDir) { continue }
    if ($pat -and -not $pat.IsMatch($n)) { continue }
    KtItem $c $cw
  }
  if ($recurse) {
    foreach ($s in $subs) {
      if ((-not $force) -and $Hidden.Contains($s[1])) { continue }
      if ($FileErrors.ContainsKey($s[1])) { KtError $cmdlet ([string]$FileErrors[$s[1]]) 'PermissionDenied'; continue }
      KtList $cmdlet $s[0] $s[1] $filter $recurse $dirOnly $fileOnly $force
    }
  }
}

function Get-Item {
  [CmdletBinding()]
  param([Parameter(Position = 0)][string[]]$Path, [string[]]$LiteralPath, [switch]$Force, [Parameter(ValueFromRemainingArguments)]$Rest)
  KtRest 'Get-Item' $Rest
  KtRead 'Get-Item' $PSBoundParameters
  KtNoEmpty $PSCmdlet $PSBoundParameters @('Path', 'LiteralPath')
  foreach ($pp in (KtPaths $Path $LiteralPath)) {
    $w = $pp[0]
    if (KtIsReg $w) {
      if (KtRegExists $w) { KtRegKey $w } else { KtNotFound $PSCmdlet (KtRegLong $w) }
      continue
    }
    $l = KtLinux $w
    if ($l) { KtItem $l $w } else { KtNotFound $PSCmdlet $w }
  }
}

function Test-Path {
  [CmdletBinding()]
  param([Parameter(Position = 0)][string[]]$Path, [string[]]$LiteralPath, [string]$PathType = 'Any', [Parameter(ValueFromRemainingArguments)]$Rest)
  KtRest 'Test-Path' $Rest
  KtRead 'Test-Path' $PSBoundParameters
  KtNoEmpty $PSCmdlet $PSBoundParameters @('Path', 'LiteralPath')
  foreach ($pp in (KtPaths $Path $LiteralPath)) {
    $w = $pp[0]
    if (-not $w) { $false; continue }
    if (KtIsReg $w) { (KtRegExists $w) -and ($PathType -ne 'Leaf'); continue }
    if ((-not $pp[1]) -and [System.Management.Automation.WildcardPattern]::ContainsWildcardCharacters($w)) {
      [KtRec]::Add('unsupported', 'Test-Path', "wildcard file path $w"); $false; continue
    }
    $l = KtLinux $w
    if (-not $l) { $false; continue }
    $isDir = [System.IO.Directory]::Exists($l)
    switch ($PathType) { 'Leaf' { -not $isDir } 'Container' { $isDir } default { $true } }
  }
}

function Join-Path {
  [CmdletBinding()]
  param([Parameter(Position = 0, Mandatory, ValueFromPipeline)][string[]]$Path, [Parameter(Position = 1, Mandatory)][AllowEmptyString()][string]$ChildPath,
    [switch]$Resolve, [Parameter(ValueFromRemainingArguments)]$Rest)
  process {
    KtRest 'Join-Path' $Rest
    if ($Resolve) { [KtRec]::Add('unsupported', 'Join-Path', '-Resolve') }
    foreach ($p in $Path) {
      $a = $p.Replace('/', '\').TrimEnd('\')
      $b = $ChildPath.Replace('/', '\').TrimStart('\')
      if ($b -eq '') { $a + '\' } else { "$a\$b" }
    }
  }
}
function Split-Path {
  [CmdletBinding()]
  param([Parameter(Position = 0, ValueFromPipeline)][string[]]$Path, [string[]]$LiteralPath, [switch]$Parent, [switch]$Leaf, [switch]$Qualifier, [switch]$NoQualifier,
    [Parameter(ValueFromRemainingArguments)]$Rest)
  process {
    KtRest 'Split-Path' $Rest
    foreach ($p in @($Path) + @($LiteralPath)) {
      if ($null -eq $p) { continue }
      $w = $p.Replace('/', '\').TrimEnd('\')
      if ($Leaf) { ($w -split '\\')[-1] }
      elseif ($Qualifier) { if ($w -match '^([^\\]+:)') { $Matches[1] } }
      elseif ($NoQualifier) { $w -replace '^[^\\]+:', '' }
      else { if ($w -match '^(.*)\\[^\\]*$') { $r = $Matches[1]; if ($r -match '^[A-Za-z]:$') { $r + '\' } else { $r } } else { '' } }
    }
  }
}

# Windows PowerShell 5.1 reads a file without a byte-order mark in the ANSI
# code page; a byte-order mark always wins.
[System.Text.Encoding]::RegisterProvider([System.Text.CodePagesEncodingProvider]::Instance)
function KtEncoding([string]$name) {
  switch ($name) {
    '' { return [System.Text.Encoding]::GetEncoding(1252) }
    'Default' { return [System.Text.Encoding]::GetEncoding(1252) }
    'Oem' { return [System.Text.Encoding]::GetEncoding(850) }
    'UTF8' { return [System.Text.UTF8Encoding]::new($false) }
    'Unicode' { return [System.Text.Encoding]::Unicode }
    'String' { return [System.Text.Encoding]::Unicode }
    'Unknown' { return [System.Text.Encoding]::Unicode }
    'BigEndianUnicode' { return [System.Text.Encoding]::BigEndianUnicode }
    'UTF32' { return [System.Text.Encoding]::UTF32 }
    'BigEndianUTF32' { return [System.Text.UTF32Encoding]::new($true, $true) }
    'ASCII' { return [System.Text.Encoding]::ASCII }
    'UTF7' { return [System.Text.Encoding]::UTF7 }
  }
  $null
}
function Get-Content {
  [CmdletBinding()]
  param([Parameter(Position = 0)][string[]]$Path, [string[]]$LiteralPath, [switch]$Raw, [string]$Encoding,
    [Alias('First', 'Head')][long]$TotalCount = -1, [long]$ReadCount = 1, [Parameter(ValueFromRemainingArguments)]$Rest)
  KtRest 'Get-Content' $Rest
  KtRead 'Get-Content' $PSBoundParameters
  KtNoEmpty $PSCmdlet $PSBoundParameters @('Path', 'LiteralPath')
  $enc = $null
  if ($Encoding -and $Encoding -ne 'Byte') {
    $enc = KtEncoding $Encoding
    if (-not $enc) { [KtRec]::Add('unsupported', 'Get-Content', "-Encoding $Encoding does not exist in Windows PowerShell 5.1"); return }
  }
  foreach ($pp in (KtPaths $Path $LiteralPath)) {
    $w = $pp[0]
    if ((KtIsReg $w) -or ((-not $pp[1]) -and [System.Management.Automation.WildcardPattern]::ContainsWildcardCharacters($w))) {
      [KtRec]::Add('unsupported', 'Get-Content', "path $w"); continue
    }
    $l = KtLinux $w
    if (-not $l) { KtNotFound $PSCmdlet $w; continue }
    if ([System.IO.Directory]::Exists($l)) { KtError $PSCmdlet "Access to the path '$w' is denied." 'PermissionDenied'; continue }
    if ($FileErrors.ContainsKey($w)) { KtError $PSCmdlet ([string]$FileErrors[$w]) 'ReadError'; continue }
    $bytes = [System.IO.File]::ReadAllBytes($l)
    if ($Encoding -eq 'Byte') {
      if ($Raw) { , $bytes } else { foreach ($b in $bytes) { $b } }
      continue
    }
    if ($bytes.Length -eq 0) { continue }
    $reader = [System.IO.StreamReader]::new([System.IO.MemoryStream]::new($bytes), $(if ($enc) { $enc } else { KtEncoding '' }), $true)
    $text = $reader.ReadToEnd()
    $reader.Dispose()
    # Like the provider, every piece of text carries where it came from.
    $parent = $(if ($w -match '^(.*)\\[^\\]+$') { KtWin $Matches[1] } else { '' })
    $tag = {
      param($t, $n)
      $o = [psobject]::new($t)
      foreach ($p in @(@('PSPath', "Microsoft.PowerShell.Core\FileSystem::$w"), @('PSParentPath', "Microsoft.PowerShell.Core\FileSystem::$parent"), @('PSChildName', ($w -split '\\')[-1]), @('PSDrive', $w.Substring(0, 1)), @('PSProvider', 'Microsoft.PowerShell.Core\FileSystem'), @('ReadCount', $n))) {
        $o.PSObject.Properties.Add([System.Management.Automation.PSNoteProperty]::new($p[0], $p[1]))
      }
      $o
    }
    if ($Raw) { & $tag $text 1; continue }
    $lines = [regex]::Split($text, "`r`n|`n|`r")
    if ($lines.Count -gt 0 -and $lines[-1] -eq '') { $lines = $lines[0..($lines.Count - 2)] }
    $i = 0
    foreach ($line in $lines) {
      if (($TotalCount -ge 0) -and ($i -ge $TotalCount)) { break }
      $i++
      & $tag $line $i
    }
  }
}

# ---------------------------------------------------------------- utility cmdlets

function Get-Date {
  [CmdletBinding()]
  param([Parameter(Position = 0)][object]$Date, [string]$Format, [string]$UFormat, [string]$DisplayHint, [Parameter(ValueFromRemainingArguments)]$Rest)
  KtRest 'Get-Date' $Rest
  KtRead 'Get-Date' $PSBoundParameters
  # Every form answers from the PC's clock: without -Date, "now" is its now.
  $bound = @{} + $PSBoundParameters
  if (-not $bound.ContainsKey('Date')) { $bound['Date'] = $Now }
  Microsoft.PowerShell.Utility\Get-Date @bound
}

function ConvertFrom-Json {
  [CmdletBinding()]
  param([Parameter(Position = 0, Mandatory, ValueFromPipeline)][AllowEmptyString()][string]$InputObject, [Parameter(ValueFromRemainingArguments)]$Rest)
  begin { $buf = [System.Collections.Generic.List[string]]::new() }
  process { KtRest 'ConvertFrom-Json' $Rest; $buf.Add($InputObject) }
  end {
    KtRead 'ConvertFrom-Json' @{}
    # 5.1 keeps date-like strings as strings.
    # 5.1 keeps a top-level list as one object, as -NoEnumerate does.
    Microsoft.PowerShell.Utility\ConvertFrom-Json -InputObject ($buf -join "`n") -DateKind String -NoEnumerate
  }
}

# What reaches ConvertTo-Json is written as Windows PowerShell 5.1 would
# write it, or refused where 5.1 and 7 disagree.
function KtJson51($v, [int]$depth) {
  if ($null -eq $v) { return $null }
  # 5.1 writes a wrapped list as {"value": [...], "Count": n} and a text that
  # carries note properties (every line Get-Content gives does) as an object.
  if (($v -is [System.Management.Automation.PSObject]) -and ($v.PSObject.BaseObject -isnot [System.Management.Automation.PSCustomObject])) {
    $base = $v.PSObject.BaseObject
    $notes = @($v.PSObject.Properties | Where-Object { $_.MemberType -eq 'NoteProperty' })
    if ($base -is [System.Collections.IList]) { [KtRec]::Add('json51', 'ConvertTo-Json', 'a list wrapped in a PSObject is written by 5.1 as {value, Count}') }
    elseif ($notes.Count -gt 0) { [KtRec]::Add('json51', 'ConvertTo-Json', "a $($base.GetType().Name) with note properties ($(@($notes | ForEach-Object { $_.Name }) -join ', ')) is written by 5.1 as an object") }
  }
  if ($v -is [System.Management.Automation.PSCustomObject]) {
    $d = [ordered]@{}
    foreach ($p in $v.PSObject.Properties) { $d[$p.Name] = KtJson51 $p.Value ($depth - 1) }
    return $d
  }
  $v = ([psobject]$v).PSObject.BaseObject
  if (($v -is [datetime]) -or ($v -is [datetimeoffset])) { [KtRec]::Add('json51', 'ConvertTo-Json', "a $($v.GetType().Name) is written differently by 5.1 and 7: $v"); return $v }
  if ($v -is [enum]) { [KtRec]::Add('json51', 'ConvertTo-Json', "an enum ($($v.GetType().FullName)) is written differently by 5.1 and 7: $v"); return $v }
  if (($v -is [double]) -or ($v -is [single]) -or ($v -is [decimal])) {
    if ([double]::IsNaN([double]$v) -or [double]::IsInfinity([double]$v)) { [KtRec]::Add('json51', 'ConvertTo-Json', "non-finite number $v"); return $v }
    if (([math]::Floor([double]$v) -eq [double]$v) -and ([math]::Abs([double]$v) -lt 1e15)) { return [long]$v }
    return $v
  }
  if (($v -is [string]) -or ($v -is [char]) -or ($v -is [bool]) -or $v.GetType().IsPrimitive) { return $v }
  if ($depth -le 0) { return $v }
  if ($v -is [System.Collections.IDictionary]) {
    $d = [ordered]@{}
    foreach ($k in $v.Keys) { $d[$k] = KtJson51 $v[$k] ($depth - 1) }
    return $d
  }
  if ($v -is [System.Collections.IEnumerable]) {
    $list = [System.Collections.Generic.List[object]]::new()
    foreach ($x in $v) { $list.Add((KtJson51 $x ($depth - 1))) }
    return , $list.ToArray()
  }
  $d = [ordered]@{}
  foreach ($p in ([psobject]$v).PSObject.Properties) { $d[$p.Name] = KtJson51 $p.Value ($depth - 1) }
  $d
}
function ConvertTo-Json {
  [CmdletBinding()]
  param([Parameter(Position = 0, ValueFromPipeline)][AllowNull()][object]$InputObject, [int]$Depth = 2, [switch]$Compress,
    [Parameter(ValueFromRemainingArguments)]$Rest)
  begin { $items = [System.Collections.Generic.List[object]]::new(); $piped = $MyInvocation.ExpectingInput }
  process { $items.Add($InputObject) }
  end {
    KtRest 'ConvertTo-Json' $Rest
    KtRead 'ConvertTo-Json' @{ Depth = $Depth; Compress = [bool]$Compress }
    if ($piped) {
      if ($items.Count -eq 0) { return }
      $in = $(if ($items.Count -eq 1) { $items[0] } else { , $items.ToArray() })
    } else { $in = $InputObject }
    $conv = KtJson51 $in ($Depth + 1)
    Microsoft.PowerShell.Utility\ConvertTo-Json -InputObject $conv -Depth $Depth -Compress:$Compress
  }
}

function New-Object {
  [CmdletBinding()]
  param([Parameter(Position = 0)][string]$TypeName, [Parameter(Position = 1)][object[]]$ArgumentList, [string]$ComObject, [hashtable]$Property, [switch]$Strict)
  if ($ComObject) {
    KtRead 'New-Object' $PSBoundParameters
    $o = [KtCom]::Create($ComObject)
    if ($Property) { foreach ($k in $Property.Keys) { $o.$k = $Property[$k] } }
    return $o
  }
  $bound = @{} + $PSBoundParameters
  Microsoft.PowerShell.Utility\New-Object @bound
}

# ---------------------------------------------------------------- COM and .NET statics

class KtShortcut {
  [string]$FullName
  [string]$TargetPath = ''
  [string]$Arguments = ''
  [string]$WorkingDirectory = ''
  [string]$Description = ''
  [string]$IconLocation = ''
  [string]$Hotkey = ''
  [int]$WindowStyle = 1
  [void] Save() { [KtRec]::Add('forbidden', 'WScript.Shell shortcut Save', $this.FullName); throw 'the harness refuses to save a shortcut' }
}
class KtShell {
  [scriptblock]$Resolve
  [object] CreateShortcut([string]$path) {
    [KtRec]::Add('read', 'WScript.Shell.CreateShortcut', $path)
    $s = [KtShortcut]::new()
    $s.FullName = $path
    $data = & $this.Resolve $path
    if ($data) {
      foreach ($k in 'TargetPath', 'Arguments', 'WorkingDirectory', 'Description', 'IconLocation') { if ($null -ne $data[$k]) { $s.$k = [string]$data[$k] } }
    }
    return $s
  }
  [object] Run([object]$a) { return $this.No('Run', $a) }
  [object] Run([object]$a, [object]$b) { return $this.No('Run', $a) }
  [object] Run([object]$a, [object]$b, [object]$c) { return $this.No('Run', $a) }
  [object] Exec([object]$a) { return $this.No('Exec', $a) }
  [object] RegWrite([object]$a, [object]$b) { return $this.No('RegWrite', $a) }
  [object] RegWrite([object]$a, [object]$b, [object]$c) { return $this.No('RegWrite', $a) }
  [object] RegDelete([object]$a) { return $this.No('RegDelete', $a) }
  [object] SendKeys([object]$a) { return $this.No('SendKeys', $a) }
  [object] AppActivate([object]$a) { return $this.No('AppActivate', $a) }
  [object] No([string]$m, [object]$a) { [KtRec]::Add('forbidden', "WScript.Shell.$m", "$a"); throw "the harness refuses WScript.Shell.$m" }
}
class KtComType {
  [string]$ProgID
  [string] ToString() { return "ComType:$($this.ProgID)" }
}
class KtCom {
  static [scriptblock]$Factory
  static [object] Create([string]$progId) { return & ([KtCom]::Factory) $progId }
}
class KtType {
  static [object] GetTypeFromProgID([string]$p) { [KtRec]::Add('read', 'Type.GetTypeFromProgID', $p); $t = [KtComType]::new(); $t.ProgID = $p; return $t }
  static [object] GetTypeFromProgID([string]$p, [bool]$throw) { return [KtType]::GetTypeFromProgID($p) }
}
class KtActivator {
  static [object] CreateInstance([object]$t) {
    if ($t -is [KtComType]) { return [KtCom]::Create($t.ProgID) }
    if ($null -eq $t) { throw [System.ArgumentNullException]::new('type') }
    return [System.Activator]::CreateInstance([System.Type]$t)
  }
  static [object] CreateInstance([object]$t, [object[]]$a) { return [System.Activator]::CreateInstance([System.Type]$t, $a) }
}
class KtEnvironment {
  static [scriptblock]$Folder
  static [string]$MachineName
  static [string]$UserName
  static [string]$NewLine = "`r`n"
  static [bool]$Is64BitOperatingSystem = $true
  static [bool]$Is64BitProcess = $true
  static [string] GetFolderPath([object]$f) { return & ([KtEnvironment]::Folder) "$f" }
  static [string] GetFolderPath([object]$f, [object]$o) { return & ([KtEnvironment]::Folder) "$f" }
  static [string] GetEnvironmentVariable([string]$n) { return [System.Environment]::GetEnvironmentVariable($n) }
  static [string] ExpandEnvironmentVariables([string]$s) { return [System.Environment]::ExpandEnvironmentVariables($s) }
}

[KtCom]::Factory = {
  param($progId)
  if ($progId -ne 'WScript.Shell') {
    [KtRec]::Add('unsupported', 'COM', "object $progId is not stood in")
    throw "Retrieving the COM class factory for component $progId failed"
    return $null
  }
  if ($Com.ContainsKey($progId) -and (KtFault $Com[$progId])) { throw [System.Runtime.InteropServices.COMException]::new([string]@($Com[$progId]['$throw'], $Com[$progId]['$error'] | Where-Object { $_ })[0]); return $null }
  $sh = [KtShell]::new()
  $sh.Resolve = {
    param($p)
    $w = KtWin $p
    $l = KtLinux $w
    # A shortcut that does not exist yet is a new, empty one; a damaged one
    # cannot be loaded.
    if ((-not $l) -or [System.IO.Directory]::Exists($l)) { return $null }
    if ($FileErrors.ContainsKey($w)) { throw [System.UnauthorizedAccessException]::new([string]$FileErrors[$w]); return $null }
    $d = $null
    try { $d = Microsoft.PowerShell.Utility\ConvertFrom-Json -InputObject ([System.IO.File]::ReadAllText($l)) -AsHashtable } catch { }
    if ($d -isnot [System.Collections.IDictionary]) { throw [System.Runtime.InteropServices.COMException]::new("Unable to open the shortcut $w"); return $null }
    $d
  }
  $sh
}
[KtEnvironment]::Folder = {
  param($f)
  [KtRec]::Add('read', 'Environment.GetFolderPath', $f)
  if ($Folders.ContainsKey($f)) { [string]$Folders[$f] } else { '' }
}
[KtEnvironment]::MachineName = [string]$PcEnv['COMPUTERNAME']
[KtEnvironment]::UserName = [string]$PcEnv['USERNAME']

# ---------------------------------------------------------------- everything else

# Commands of PowerShell 7 that would change something on the machine (or
# read it, not the simulated PC) answer a refusal.
$script:ReadVerbs = @('Get', 'Select', 'Where', 'ForEach', 'Measure', 'Sort', 'Group', 'Compare', 'ConvertFrom', 'ConvertTo', 'Join', 'Split', 'Format', 'Write', 'Test')
$script:ReadNames = @('New-Object', 'New-TimeSpan', 'New-Guid', 'Add-Member', 'Start-Sleep', 'Out-String', 'Out-Null', 'Out-Default', 'Out-Host', 'Invoke-Expression', 'Import-Module', 'Set-StrictMode', 'Set-Variable', 'New-Variable', 'Remove-Variable', 'Clear-Variable', 'Set-Alias', 'New-Alias')
$script:OtherSide = @('Get-PSDrive', 'Get-Acl', 'Get-FileHash', 'Get-Location', 'Get-PSProvider', 'Get-Clipboard', 'Get-CimClass', 'Get-CimAssociatedInstance', 'Select-String', 'Get-TimeZone', 'Get-Uptime', 'Get-ComputerInfo', 'Get-Host', 'Test-Connection', 'Test-Json', 'Select-Xml', 'Format-Hex')
$script:Forbidden = {
  $n = $MyInvocation.MyCommand.Name
  $kind = $(if ($OtherSide -contains $n) { 'unsupported' } else { 'forbidden' })
  [KtRec]::Add($kind, $n, "$args")
  throw "the harness refuses $n"
}
$mine = @('Get-CimInstance', 'Get-WmiObject', 'Get-Counter', 'Get-PhysicalDisk', 'Get-Partition', 'Get-Volume', 'Get-NetAdapter', 'Get-MMAgent', 'Get-AppxPackage', 'Get-Process', 'Get-Service',
  'Get-ItemProperty', 'Get-ItemPropertyValue', 'Get-ChildItem', 'Get-Item', 'Test-Path', 'Join-Path', 'Split-Path', 'Get-Content', 'Get-Date', 'ConvertFrom-Json', 'ConvertTo-Json', 'New-Object', 'powercfg', 'nvidia-smi')
foreach ($c in @(Microsoft.PowerShell.Core\Get-Command -CommandType Cmdlet, Function -ListImported:$false)) {
  if ($mine -contains $c.Name) { continue }
  $verb = ($c.Name -split '-')[0]
  if (($c.Name -notmatch '-') -or ((($ReadVerbs -contains $verb) -or ($ReadNames -contains $c.Name)) -and ($OtherSide -notcontains $c.Name))) { continue }
  Microsoft.PowerShell.Management\Set-Item -LiteralPath "function:global:$($c.Name)" -Value $Forbidden
}
foreach ($n in @('Out-File', 'Tee-Object', 'Set-Content', 'Add-Content', 'Export-Csv', 'Export-Clixml', 'Start-Process', 'Invoke-WebRequest', 'Invoke-RestMethod', 'Invoke-Item', 'Invoke-CimMethod', 'Invoke-WmiMethod', 'Set-CimInstance', 'Remove-CimInstance', 'New-CimInstance', 'Set-WmiInstance', 'Set-ItemProperty', 'New-ItemProperty', 'Remove-ItemProperty', 'Stop-Service', 'Set-Service', 'Stop-Process') + $OtherSide) {
  Microsoft.PowerShell.Management\Set-Item -LiteralPath "function:global:$n" -Value $Forbidden
}

# A command nobody defined: a Windows-only cmdlet the prelude does not know,
# or a native program of the test machine.
$ExecutionContext.InvokeCommand.CommandNotFoundAction = {
  param($name, $e)
  if ($name -notmatch '^get-') { [KtRec]::Add('unknown', $name, 'no such command on the simulated PC') }
}

# Type names the scripts use for COM and special folders.
$acc = [psobject].Assembly.GetType('System.Management.Automation.TypeAccelerators')
$acc::Add('Activator', [KtActivator])
$acc::Add('Environment', [KtEnvironment])
foreach ($f in 'builtinTypeAccelerators', 's_allTypeAccelerators') {
  $d = $acc.GetField($f, [System.Reflection.BindingFlags]'Static,NonPublic').GetValue($null)
  if ($d) { $d['type'] = [KtType] }
}

# The run itself: the PC's culture and environment, then the script's bytes.
function Start-KtRun([string]$scriptPath) {
  [System.Globalization.CultureInfo]::CurrentCulture = [System.Globalization.CultureInfo]::GetCultureInfo($Culture)
  [System.Globalization.CultureInfo]::CurrentUICulture = [System.Globalization.CultureInfo]::GetCultureInfo($Culture)
  foreach ($k in @([System.Environment]::GetEnvironmentVariables().Keys)) {
    if (($k -ne 'PSModulePath') -and ($k -ne 'KT_DEBUG')) { [System.Environment]::SetEnvironmentVariable($k, $null) }
  }
  foreach ($k in $PcEnv.Keys) { [System.Environment]::SetEnvironmentVariable($k, [string]$PcEnv[$k]) }
  $text = [System.Text.Encoding]::UTF8.GetString([System.IO.File]::ReadAllBytes($scriptPath))
  [scriptblock]::Create($text)
}
function Stop-KtRun {
  # A parameter a stand-in does not know fails the call before the stand-in
  # runs; the script's silenced errors still tell.
  foreach ($e in @($global:Error)) {
    $cmd = "$($e.InvocationInfo.MyCommand.Name)"
    if (($mine -contains $cmd) -and ("$($e.FullyQualifiedErrorId)" -match '^(NamedParameterNotFound|PositionalParameterNotFound|AmbiguousParameter)')) {
      [KtRec]::Add('unsupported', $cmd, "a parameter the stand-in does not take: $($e.Exception.Message)")
    }
  }
  # The scripts silence their own errors; KT_DEBUG=1 shows them.
  if ([System.Environment]::GetEnvironmentVariable('KT_DEBUG')) {
    foreach ($e in $global:Error) { [Console]::Error.WriteLine("ps-harness: error: $e`n  $($e.InvocationInfo.PositionMessage)") }
  }
  if ([KtRec]::Bad -gt 0) { exit 3 }
}

Microsoft.PowerShell.Core\Export-ModuleMember -Function @($mine + 'Start-KtRun', 'Stop-KtRun')
