
$ErrorActionPreference = "SilentlyContinue"
$r = [ordered]@{ cpuMhz = $null; gpuPct = $null; procs = $null; threads = $null }
try {
    $p = Get-CimInstance -ClassName Win32_PerfFormattedData_Counters_ProcessorInformation -Filter "Name='_Total'" -ErrorAction Stop | Select-Object -First 1
    $clock = [double]$p.ProcessorFrequency * [double]$p.PercentProcessorPerformance / 100
    if ($clock -gt 0) { $r.cpuMhz = [int][math]::Round($clock) }
} catch {}
try {
    $eng = @(Get-CimInstance -ClassName Win32_PerfFormattedData_GPUPerformanceCounters_GPUEngine -ErrorAction Stop | Where-Object { $_.Name -match "engtype_3D" })
    if ($eng.Count -gt 0) {
        $sum = ($eng | Measure-Object -Property UtilizationPercentage -Sum).Sum
        $r.gpuPct = [int][math]::Min(100, [math]::Round([double]$sum))
    }
} catch {}
try {
    $s = Get-CimInstance -ClassName Win32_PerfFormattedData_PerfOS_System -ErrorAction Stop | Select-Object -First 1
    if ($null -eq $s) { throw "no system counters" }
    $r.procs = [int]$s.Processes
    $r.threads = [int]$s.Threads
} catch {
    $r.procs = @(Get-Process).Count
}
$r | ConvertTo-Json -Compress
