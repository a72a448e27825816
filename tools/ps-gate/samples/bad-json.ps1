
function Pick($v) { $v }
function Keep($x) { $x }
$f = Get-Item -LiteralPath 'C:\x.txt'
$d = Get-PhysicalDisk | Select-Object -First 1
ConvertTo-Json -InputObject ([ordered]@{ when = Get-Date })
ConvertTo-Json -InputObject ([ordered]@{ changed = $f.LastWriteTime })
ConvertTo-Json -InputObject ([ordered]@{ media = $d.MediaType })
ConvertTo-Json -InputObject ([ordered]@{ text = Get-Content -LiteralPath 'C:\x.txt' -Raw -Encoding UTF8 })
ConvertTo-Json -InputObject ([ordered]@{ viaFunction = Pick $d.BusType })
ConvertTo-Json -InputObject ([ordered]@{ viaParameter = Keep 'fine'; other = Keep $f.Mode })
ConvertTo-Json -InputObject @(Get-Process | ForEach-Object { $_.StartTime })
$name = 'fine'
if ($f) { $name = $f.CreationTime }
ConvertTo-Json -InputObject $name
$list = [Collections.ArrayList]::new()
[void]$list.Add($f.Attributes)
ConvertTo-Json -InputObject @($list)
$arr = @()
$arr += , (Get-CimInstance -ClassName Win32_OperatingSystem).InstallDate
ConvertTo-Json -InputObject $arr
$h = @{}
$h['k'] = $d.HealthStatus
$h | ConvertTo-Json
Get-Date | ConvertTo-Json
ConvertTo-Json -InputObject ([datetime]'2026-01-01')
Get-ChildItem -LiteralPath 'C:\' | Select-Object -First 1 | ConvertTo-Json
function Stamp { process { Get-Date } }
ConvertTo-Json -InputObject @(1 | Stamp)
