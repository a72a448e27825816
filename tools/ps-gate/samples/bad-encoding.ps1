
$a = Get-Content -LiteralPath 'C:\a.vdf' -Raw
$b = Get-Content -LiteralPath 'C:\b.acf' -Raw -Encoding Default
$c = Get-Content -LiteralPath 'C:\c.xml' -Encoding Byte -Raw
$d = Get-Content -LiteralPath 'C:\d.item' -Enc utf8NoBOM
$e = Get-Content -LiteralPath 'C:\e.txt' -Encoding $enc
$ok = Get-Content -LiteralPath 'C:\f.txt' -Raw -Encoding UTF8
