
$x = "café"
