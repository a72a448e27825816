
function Z($v) { ($v / (1GB)) }
$d = Get-CimInstance -ClassName Win32_LogicalDisk 2>$null | Where-Object { $_.Size -gt 0 }
& powercfg /getactivescheme 2>&1
& nvidia-smi "--query-gpu=clocks.gr" "--format=csv,noheader"
@($d | ForEach-Object { Z $_.Size }) | ConvertTo-Json -Compress
