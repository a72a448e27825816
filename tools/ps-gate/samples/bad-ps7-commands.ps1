
$o = [ordered]@{ a = 1 }
$o | ConvertTo-Json -AsArray
$o | ConvertTo-Json -EscapeHandling EscapeHtml -Compress
@(1, 2) | ForEach-Object -Parallel { $_ }
@(1, 2) | % -Para { $_ }
$j = '{}' | ConvertFrom-Json -AsHashtable
$s = @(3, 1, 2) | Sort-Object -Top 1
$u = Get-Uptime
$t = [IO.File]::ReadAllText('C:\x.txt')
$x = [System.Text.Json.JsonDocument]::Parse('{}')
