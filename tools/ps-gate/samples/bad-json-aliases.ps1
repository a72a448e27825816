
$a1 = [ordered]@{ ok = 1 }
$alias = $a1
$alias.when = Get-Date
ConvertTo-Json -InputObject $a1
function Touch($t) { $t.when = (Get-Date) }
$a2 = @{ ok = 1 }
Touch $a2
ConvertTo-Json -InputObject $a2
function Late { $script:late = Get-Date }
$late = 'fine'
Late
ConvertTo-Json -InputObject $late
