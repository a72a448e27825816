$x = Get-Date
