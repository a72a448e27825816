
$a = $null
$b = $a ? 1 : 2
$c = $a ?? 'x'
$a ??= 3
$d = ${a}?.Name
$e = ${a}?[0]
Get-Date && Get-Date
Get-Date || Get-Date
Get-Date &
function F { begin { } clean { } }
$f = "`u{2122}"
$g = "`e[0m"
$h = 10u
$i = 0b101
$j = 'abc' -replace 'b', { $_.Value.ToUpper() }
if ($IsWindows) { $k = 1 }
