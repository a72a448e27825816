# Runs one embedded script on one simulated PC. Dot-source it at the global
# scope, as `powershell -Command` runs a script there:
#   pwsh -NoProfile -NonInteractive -Command ". 'run-script.ps1' -Pc <pcdir> -Script <ps1> -Calls <jsonl>"
# Standard output is the script's own; exit status 3 when a call was refused
# or not answered (see the -Calls file).
param([Parameter(Mandatory)][string]$Pc, [Parameter(Mandatory)][string]$Script, [Parameter(Mandatory)][string]$Calls)
$PSStyle.OutputRendering = 'PlainText'
Import-Module (Join-Path $PSScriptRoot 'prelude.psm1') -Global -DisableNameChecking -ArgumentList $Pc, ([System.IO.Path]::GetFileNameWithoutExtension($Script)), $Calls
. (Start-KtRun $Script)
Stop-KtRun
