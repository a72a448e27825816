
$k = Get-Item "HKCU:\\Software\\X"
Set-ItemProperty -Path $k.PSPath -Name A -Value 1
"x" | Out-File "C:\\out.txt"
"y" > "C:\\y.txt"
$f = Get-Item "C:\\t.txt"
$f.Delete()
& nvidia-smi "--query-gpu=name" 2>$null
Get-Process | Tee-Object -FilePath "C:\\p.txt"
ni "C:\\x" -ItemType Directory
Get-Date >> "C:\\log.txt"
$w = (Get-Item -LiteralPath 'C:\\t.txt').OpenWrite()
