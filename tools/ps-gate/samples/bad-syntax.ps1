
$x = @{ a = 1
if ($x) { "open"
